/*
 * Drives the printer functions against real files, shell commands and /dev/full, then checks the
 * bytes that arrive and the critical errors raised. A test sets a target, sends bytes one at a
 * time and ends the job before reading the target, because bytes may still be held back until
 * then. Errors reach a handler that appends them to a file-level list for the test to inspect.
 * Handler, target and list outlive a single test, so the fixture clears the list beforehand and
 * ends the job afterwards.
 */
#include "system/printer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "system/critical.h"
#include "system/host_options.h"

namespace {

std::vector<CriticalError> raised;
int retries_left = 0;
// Read while retries_left is above 0, and not reset by SetUp, so a test that asks for retries sets
// both.
std::string retry_target;

int recording_handler(const CriticalError& e) {
  raised.push_back(e);
  if (retries_left > 0) {
    --retries_left;
    // The target changes while the failing call is still waiting for its answer, so the retry
    // meets the new one.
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
    set_critical_handler(recording_handler);
  }
  void TearDown() override {
    // The job ends first, while its target is set and the recording handler can still take an
    // error from it.
    sys_printer_end_job();
    sys_printer_set_target(nullptr);
    set_critical_handler(nullptr);
  }
  int send(const std::string& bytes) {
    // As unsigned char, a byte such as 0xff is passed as 255; a plain char may be signed and give
    // -1.
    for (unsigned char b : bytes)
      if (sys_printer_put(b) != 0) return -1;
    return 0;
  }
  TempDir temp_{"printer"};
  std::string dir = temp_.path;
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
  // The explicit length keeps the zero byte, where a bare literal would stop after the x.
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

// A failing write is noticed when its block goes out: at the end of the
// job, or within the first 4 KB of a long one.
TEST_F(PrinterTest, FailingWriteIsWriteFault) {
  sys_printer_set_target("/dev/full");
  EXPECT_EQ(sys_printer_put('A'), 0);
  EXPECT_EQ(sys_printer_end_job(), -1);
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].char_device, 1);
  EXPECT_EQ(raised[0].code, 10);

  raised.clear();
  int sent = 0;
  while (sent < 10000 && sys_printer_put('B') == 0) ++sent;
  // Bytes 1 to 4095 are only buffered; the 4096th fills the block, its write fails, and that put
  // is not counted.
  EXPECT_EQ(sent, 4095);
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].code, 10);
  EXPECT_EQ(sys_printer_end_job(), 0);  // the failed job is over already
}

TEST_F(PrinterTest, LongJobArrivesWhole) {
  std::string out = dir + "/long";
  sys_printer_set_target(out.c_str());
  std::string bytes;
  // 251 does not divide 4096, so a block lost, doubled or swapped changes the bytes. 20000 bytes
  // make four full blocks and a rest of 3616.
  for (int i = 0; i < 20000; ++i) bytes += static_cast<char>(i % 251);
  ASSERT_EQ(send(bytes), 0);
  ASSERT_EQ(sys_printer_end_job(), 0);
  EXPECT_EQ(slurp(out), bytes);
}

// The command quits without reading: the editor must survive SIGPIPE, and
// the job must not pass for printed.
TEST_F(PrinterTest, CommandThatFailsIsWriteFault) {
  sys_printer_set_target("|exit 3");
  // More than the 64 KB a Linux pipe holds by default, so the job cannot simply sit unread in the
  // pipe.
  std::string block(200000, 'x');
  int sent = send(block);
  int ended = sys_printer_end_job();
  // Timing decides whether a put or the end of the job meets the failure, so either may report it.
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
  // The handler recorded the error for "-" and switched to the file; the second try succeeded, so
  // put returned 0 with one error listed.
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].code, 2);
  EXPECT_EQ(slurp(retry_target), "Z");
}

// Without --printer the default is "|lpr" when lpr is on PATH.
TEST_F(PrinterTest, DefaultIsLprFromPathOtherwiseNoPrinter) {
  std::string bin = dir + "/bin";
  std::string out = dir + "/lpr-got";
  ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
  {
    std::ofstream script(bin + "/lpr");
    script << "#!/bin/sh\ncat > '" << out << "'\n";
  }
  ASSERT_EQ(chmod((bin + "/lpr").c_str(), 0755), 0);
  std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  HostOptions saved = host_options;
  host_options.printer_given = false;
  sys_printer_set_target(nullptr);

  // The search has to pass a missing directory and an empty entry before it reaches the script,
  // which itself needs /bin or /usr/bin for cat.
  setenv("PATH", ("/nonexistent::" + bin + ":/bin:/usr/bin").c_str(), 1);
  EXPECT_EQ(send("via lpr"), 0);
  EXPECT_EQ(sys_printer_end_job(), 0);
  EXPECT_EQ(slurp(out), "via lpr");
  EXPECT_TRUE(raised.empty());

  // The target is not set again: the default follows PATH as it stands when the next job starts.
  setenv("PATH", (dir + "/nothing-here").c_str(), 1);
  EXPECT_EQ(sys_printer_put('x'), -1);
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].code, 2);

  setenv("PATH", old_path.c_str(), 1);
  host_options = saved;
}

// An empty --printer= means no printer at all.
TEST_F(PrinterTest, EmptyPrinterOptionIsNoPrinter) {
  HostOptions saved = host_options;
  // The flag tells an empty option from an absent one, which would fall back to lpr.
  host_options.printer_given = true;
  host_options.printer.clear();
  sys_printer_set_target(nullptr);
  EXPECT_EQ(sys_printer_put('x'), -1);
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].code, 2);
  host_options = saved;
}

}  // namespace
