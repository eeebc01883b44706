#pragma once
// Everything written on this process's standard error (file descriptor 2,
// Qt's warnings and the drivers' notices included) while it lives goes to a
// file instead; texto() gives it back.

#include <string>

class CapturaStderr {
public:
    CapturaStderr();
    ~CapturaStderr();
    CapturaStderr(const CapturaStderr&) = delete;
    CapturaStderr& operator=(const CapturaStderr&) = delete;

    // Ends the capture (standard error is back) and returns what was written.
    std::string termina();

private:
    int copia_ = -1;
    std::string caminho_;
    std::string texto_;
};
