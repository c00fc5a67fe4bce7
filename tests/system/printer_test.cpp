#include "system/printer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "system/critical.h"

namespace {

std::vector<CriticalError> raised;
int retries_left = 0;
std::string retry_target;

int recording_handler(const CriticalError& e) {
  raised.push_back(e);
  if (retries_left > 0) {
    --retries_left;
    sys_printer_set_target(retry_target.c_str());
    return CRITICAL_RETRY;
  }
  return CRITICAL_FAIL;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    raised.clear();
    retries_left = 0;
    char tmpl[] = "/tmp/sekira_printer_XXXXXX";
    dir = mkdtemp(tmpl);
    set_critical_handler(recording_handler);
  }
  void TearDown() override {
    sys_printer_end_job();
    sys_printer_set_target(nullptr);
    set_critical_handler(nullptr);
    std::string cmd = "rm -rf " + dir;
    std::system(cmd.c_str());
  }
  int send(const std::string& bytes) {
    for (unsigned char b : bytes)
      if (sys_printer_put(b) != 0) return -1;
    return 0;
  }
  std::string dir;
};

TEST_F(PrinterTest, FileTargetIsAppendedJobAfterJob) {
  std::string out = dir + "/lp";
  { std::ofstream(out, std::ios::binary) << "old"; }
  sys_printer_set_target(out.c_str());
  ASSERT_EQ(send(std::string("A\t\x82\xa0\r\n", 6)), 0);
  ASSERT_EQ(sys_printer_end_job(), 0);
  ASSERT_EQ(send("B"), 0);
  ASSERT_EQ(sys_printer_end_job(), 0);
  EXPECT_EQ(slurp(out), std::string("oldA\t\x82\xa0\r\nB", 10));
  EXPECT_TRUE(raised.empty());
}

TEST_F(PrinterTest, PipedCommandReceivesTheBytesAndIsWaitedFor) {
  std::string out = dir + "/piped";
  std::string target = "|cat > " + out;
  sys_printer_set_target(target.c_str());
  std::string bytes("x\0\xff\r\n", 5);
  ASSERT_EQ(send(bytes), 0);
  ASSERT_EQ(sys_printer_end_job(), 0);
  EXPECT_EQ(slurp(out), bytes);  // complete once the job has ended
  EXPECT_TRUE(raised.empty());
}

TEST_F(PrinterTest, EndingAJobWithNothingSentIsNoError) {
  sys_printer_set_target("-");
  EXPECT_EQ(sys_printer_end_job(), 0);
  EXPECT_TRUE(raised.empty());
}

TEST_F(PrinterTest, NoPrinterIsDeviceNotReady) {
  sys_printer_set_target("-");
  EXPECT_EQ(sys_printer_put('A'), -1);
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].char_device, 1);
  EXPECT_EQ(raised[0].code, 2);
}

TEST_F(PrinterTest, UnopenablePathIsDeviceNotReady) {
  std::string target = dir + "/missing/lp";
  sys_printer_set_target(target.c_str());
  EXPECT_EQ(sys_printer_put('A'), -1);
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].char_device, 1);
  EXPECT_EQ(raised[0].code, 2);
}

TEST_F(PrinterTest, FailingWriteIsWriteFault) {
  sys_printer_set_target("/dev/full");
  EXPECT_EQ(sys_printer_put('A'), -1);
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].char_device, 1);
  EXPECT_EQ(raised[0].code, 10);
}

// The command quits without reading: the editor must survive SIGPIPE, and
// the job must not pass for printed.
TEST_F(PrinterTest, CommandThatFailsIsWriteFault) {
  sys_printer_set_target("|exit 3");
  std::string block(200000, 'x');
  int sent = send(block);
  int ended = sys_printer_end_job();
  EXPECT_TRUE(sent != 0 || ended != 0);
  ASSERT_FALSE(raised.empty());
  for (const CriticalError& e : raised) {
    EXPECT_EQ(e.char_device, 1);
    EXPECT_EQ(e.code, 10);
  }
}

TEST_F(PrinterTest, RetryAnswerTriesAgain) {
  retry_target = dir + "/later";
  retries_left = 1;
  sys_printer_set_target("-");
  EXPECT_EQ(sys_printer_put('Z'), 0);
  ASSERT_EQ(sys_printer_end_job(), 0);
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].code, 2);
  EXPECT_EQ(slurp(retry_target), "Z");
}

}  // namespace
