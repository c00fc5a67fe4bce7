/*
 * Feeds bytes into the system's key queue and checks how they are read back: singly, as whole
 * programmed keys, and with the CTRL state.
 */
#include "keyboard/key_input.h"

#include <gtest/gtest.h>

#include "system/keys.h"

namespace {

// Queues each byte on its own, so each carries its own CTRL state.
void queue(std::initializer_list<unsigned char> bytes, int ctrl = 0) {
  for (unsigned char b : bytes) sys_queue_key_bytes(&b, 1, ctrl);
}

class KeyInputTest : public ::testing::Test {
 protected:
  // The queue outlives a test, so leftovers would reach the next one.
  void TearDown() override { sys_clear_key_queue(); }
};

TEST_F(KeyInputTest, ReadKeyGivesOneByteAtATime) {
  queue({'a', 0x82, 0xA0, 0xFF, 0x00});
  EXPECT_EQ(read_key(), 'a');
  EXPECT_EQ(read_key(), 0x82);
  EXPECT_EQ(read_key(), 0xA0);
  EXPECT_EQ(read_key(), 0xFF);
  EXPECT_EQ(read_key(), 0x00);
}

TEST_F(KeyInputTest, WaitKeyTakesAProgrammedKeyWhole) {
  queue({KEY_PREFIX, 0x21, 'x'});
  wait_key();
  EXPECT_EQ(read_key(), 'x');
}

TEST_F(KeyInputTest, WaitKeyTakesExactlyOneOrdinaryByte) {
  queue({'q', 0x21});
  wait_key();
  EXPECT_EQ(read_key(), 0x21);
}

TEST_F(KeyInputTest, CtrlHeldIsTheStateOfTheByteJustRead) {
  queue({0x05}, 1);
  queue({0x05}, 0);
  EXPECT_EQ(read_key(), 0x05);
  EXPECT_EQ(ctrl_held(), 0x10);
  EXPECT_EQ(read_key(), 0x05);
  EXPECT_EQ(ctrl_held(), 0);
}

}  // namespace
