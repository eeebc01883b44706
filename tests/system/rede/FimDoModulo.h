#pragma once
// The module's shut-down once a program's tests are done, as the host's
// unload runs it: the data thread and its sessions end before the process's
// exit handlers free what libpq's TLS library holds for them. Included once
// by each test program.

#include "server/Srv_Vmk00461.h"

#include <gtest/gtest.h>

namespace rede {

class FimDoModulo : public ::testing::Environment {
public:
    void TearDown() override { Srv_Vmk00461::Finaliza(); }
};
inline ::testing::Environment* const kFimDoModulo = ::testing::AddGlobalTestEnvironment(new FimDoModulo);

} // namespace rede
