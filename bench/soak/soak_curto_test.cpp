// A few hundred calls of the shift, every kind among them, under whatever
// the build checks (the sanitizers in their stage): each ends as scripted.

#include "Turno.h"

#include <gtest/gtest.h>

TEST(Turno, a_few_hundred_calls_of_every_kind_end_as_scripted) {
    EXPECT_EQ(rodaTurno(300, false), 0);
}
