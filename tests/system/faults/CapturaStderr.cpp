/*
 * Points descriptor 2 at a temporary file with dup2 and later puts the saved copy back; copia_ at
 * -1 means that nothing is being captured.
 */
#include "CapturaStderr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

CapturaStderr::CapturaStderr() {
    char modelo[] = "/tmp/zel-stderr.XXXXXX";
    const int fd = ::mkstemp(modelo);
    if (fd < 0) {
        ADD_FAILURE() << "cannot make a file for standard error";
        return;
    }
    caminho_ = modelo;
    std::fflush(stderr);
    std::cerr.flush();
    copia_ = ::dup(2);
    ::dup2(fd, 2);
    ::close(fd);
}

CapturaStderr::~CapturaStderr() { termina(); }

std::string CapturaStderr::termina() {
    if (copia_ < 0)
        return texto_;
    // Text still buffered has to go out before the descriptor is swapped back, or it would miss
    // the file.
    std::fflush(stderr);
    std::cerr.flush();
    ::dup2(copia_, 2);
    ::close(copia_);
    copia_ = -1;
    std::ifstream f(caminho_, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    texto_ = s.str();
    ::unlink(caminho_.c_str());
    return texto_;
}
