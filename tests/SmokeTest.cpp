/*
 * Constructing the processor must succeed and give the name "Zimla".
 */
#include "engine/ZimlaAudioProcessor.h"
#include <gtest/gtest.h>
TEST(Smoke, Constructs) { ZimlaAudioProcessor p; EXPECT_EQ(p.getName(), "Zimla"); }
