#include "system/form_pipe.h"

#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "system/hangup.h"
#include "system/host_fault.h"

namespace {

// Parts under way at once: one the caller uses, the others converted ahead.
constexpr int PARTS = 4;
// A Shift-JIS byte becomes at most three (a half-width kana in UTF-8, or
// an LF's CR LF with room to spare).
constexpr std::size_t OUT_ROOM = 3 * PIPE_PART + 4 * FORM_CHAR_MAX;

long long threshold = 1 << 20;

// How long a side looks at the other's count before it sleeps: longer
// than a part takes, so that neither sleeps while a file goes through (an
// idle core can take a tenth of a millisecond to wake), short enough that
// a thread left waiting soon gives its core back.
constexpr auto SPIN_TIME = std::chrono::microseconds(1000);

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

}  // namespace

struct FormPipe {
  PipePart parts[PARTS] = {};
  std::unique_ptr<unsigned char[]> room[PARTS];
  std::unique_ptr<unsigned char[]> out_room[PARTS];

  // The caller's count of parts taken (writing) and given back; the thread
  // that reads fills a part once it is given back.
  long taken = 0;
  std::atomic<long> given_back{0};

  // Reading: the file, and the offset of the thread's next read.
  int fd = -1;
  long long offset = 0;

  // Parts handed in and converted so far. Each side looks at the other's
  // count for a while before it sleeps, and wakes the other only when it
  // sleeps: a part takes about a tenth of a millisecond, so sleeping and
  // waking at each one would cost as much as the conversion saves.
  std::atomic<long> handed{0};
  std::atomic<long> done{0};
  std::atomic<bool> stopping{false};
  std::atomic<bool> thread_asleep{false};
  std::atomic<bool> caller_asleep{false};
  std::mutex m;
  std::condition_variable work;   // the thread sleeps on it
  std::condition_variable ready;  // the caller sleeps on it

  // The thread's own state, carried from part to part.
  FileForm form{};
  unsigned char kept[FORM_CHAR_MAX] = {};  // decoding: a cut character's bytes
  std::size_t kept_length = 0;
  int carry = -1;  // encoding: a lead byte whose second byte is in the next part
  long lines = 0;  // encoding: line ends written
  bool non_ascii = false;
  bool failed = false;  // a part stopped at a fault: the parts after it are not converted

  std::thread thread;
};

namespace {

void decode_part(FormPipe* p, PipePart& c) {
  c.out_length = 0;
  c.fault = FORM_OK;
  c.bom = false;
  if (!p->failed && !c.read_failed) {
    // The bytes of a character cut at the last part's end go just before
    // this part's, in the room left for them.
    unsigned char* const first = c.in - p->kept_length;
    std::memcpy(first, p->kept, p->kept_length);
    const long long start = c.in_start - static_cast<long long>(p->kept_length);
    const std::size_t have = p->kept_length + c.in_length;
    std::size_t used;
    c.out_length = form_decode_file(&p->form, first, have, start == 0, c.last, c.out, &used, &c.fault, &c.bom,
                                    &p->non_ascii);
    if (c.fault != FORM_OK) {
      c.fault_at = start + static_cast<long long>(used);
      p->failed = true;
      p->kept_length = 0;
    } else {
      p->kept_length = have - used;
      std::memcpy(p->kept, first + used, p->kept_length);
    }
  }
  c.form = p->form;
  c.non_ascii = p->non_ascii;
}

void encode_part(FormPipe* p, PipePart& c) {
  c.out_length = 0;
  c.fault = FORM_OK;
  if (p->failed) return;
  unsigned char* from = c.in;
  std::size_t have = c.in_length;
  if (p->carry >= 0) {
    // The lead byte goes just before this part's bytes, in the room left for it.
    *--from = static_cast<unsigned char>(p->carry);
    ++have;
    p->carry = -1;
  }
  std::size_t done = 0;
  while (done < have) {
    std::size_t used;
    long k = form_encode(p->form, from + done, have - done, c.last, c.out + c.out_length, OUT_ROOM - c.out_length,
                         &used, &p->lines);
    if (k < 0) {
      c.fault = FORM_NO_SJIS;
      c.fault_line = p->lines + 1;
      p->failed = true;
      return;
    }
    c.out_length += static_cast<std::size_t>(k);
    done += used;
    if (used == 0) {
      // Only a lead byte at the end stays: it goes with the next part.
      if (have - done == 1 && !c.last) {
        p->carry = from[done];
        ++done;
      }
      break;
    }
  }
}

// Waits until `ready` holds: looks for a while, then sleeps on `cv`
// with `asleep` set, so that the other side knows to wake it.
template <typename Ready>
void wait_for(FormPipe* p, std::condition_variable& cv, std::atomic<bool>& asleep, Ready ready) {
  const auto until = std::chrono::steady_clock::now() + SPIN_TIME;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (ready()) return;
      relax();
    }
    if (std::chrono::steady_clock::now() >= until) break;
  }
  std::unique_lock<std::mutex> lock(p->m);
  asleep.store(true);
  while (!ready()) cv.wait(lock);
  asleep.store(false);
}

// Wakes the other side if it sleeps on `cv`; called after its count changed.
void wake(FormPipe* p, std::condition_variable& cv, const std::atomic<bool>& asleep) {
  if (!asleep.load()) return;
  std::lock_guard<std::mutex> lock(p->m);
  cv.notify_one();
}

// The thread of a stream being read: reads the file into each part given
// back and converts it, until the end of the file, a failed read or a
// fault, then waits to be stopped.
void run_reading(FormPipe* p) {
  for (long d = 0;; ++d) {
    wait_for(p, p->work, p->thread_asleep,
             [p, d] { return p->stopping.load() || d - p->given_back.load() < PARTS; });
    if (p->stopping.load()) return;
    PipePart& c = p->parts[d % PARTS];
    c.in_start = p->offset;
    c.in_length = 0;
    c.last = false;
    c.read_failed = false;
    ssize_t n;
    do {
      n = host_read(p->fd, c.in, PIPE_PART);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      // The caller reads on from here itself, as without the thread, and
      // asks about the fault if it stays.
      c.read_failed = true;
      std::memcpy(c.kept, p->kept, p->kept_length);
      c.kept_length = p->kept_length;
    } else {
      c.in_length = static_cast<std::size_t>(n);
      c.last = n == 0;
      p->offset += n;
    }
    decode_part(p, c);
    const bool over = c.read_failed || c.last || p->failed;
    p->done.store(d + 1);
    wake(p, p->ready, p->caller_asleep);
    if (over) break;
  }
  wait_for(p, p->work, p->thread_asleep, [p] { return p->stopping.load(); });
}

// The thread of a stream being written: converts each part handed in.
void run_writing(FormPipe* p) {
  for (long d = 0;; ++d) {
    wait_for(p, p->work, p->thread_asleep, [p, d] { return p->stopping.load() || p->handed.load() > d; });
    if (p->stopping.load()) return;
    encode_part(p, p->parts[d % PARTS]);
    p->done.store(d + 1);
    wake(p, p->ready, p->caller_asleep);
  }
}

FormPipe* start(const FileForm& form, int carry, long lines, int fd) {
  std::unique_ptr<FormPipe> p(new (std::nothrow) FormPipe);
  if (!p) return nullptr;
  p->fd = fd;
  p->form = form;
  p->carry = carry;
  p->lines = lines;
  for (int i = 0; i < PARTS; ++i) {
    // Room before the part's bytes for what the part before it left.
    p->room[i].reset(new (std::nothrow) unsigned char[FORM_CHAR_MAX + PIPE_PART]);
    const std::size_t out_bytes = fd >= 0 ? PIPE_PART + FORM_CHAR_MAX : OUT_ROOM;
    p->out_room[i].reset(new (std::nothrow) unsigned char[out_bytes]);
    if (!p->room[i] || !p->out_room[i]) return nullptr;
    p->parts[i].in = p->room[i].get() + FORM_CHAR_MAX;
    p->parts[i].out = p->out_room[i].get();
  }
  bool started = true;
  without_signals([&] {
    try {
      p->thread = fd >= 0 ? std::thread(run_reading, p.get()) : std::thread(run_writing, p.get());
    } catch (...) {
      started = false;
    }
  });
  return started ? p.release() : nullptr;
}

}  // namespace

FormPipe* pipe_start_writing(const FileForm& form, int carry, long lines) {
  return start(form, carry, lines, -1);
}

FormPipe* pipe_start_reading(int fd, const FileForm& form) {
  return start(form, -1, 0, fd);
}

PipePart* pipe_take_free(FormPipe* p) {
  if (p->taken - p->given_back.load() >= PARTS) return nullptr;
  PipePart* c = &p->parts[p->taken++ % PARTS];
  c->in_length = 0;
  c->last = false;
  c->read_failed = false;
  c->in_start = 0;
  return c;
}

void pipe_hand_in(FormPipe* p) {
  p->handed.store(p->handed.load() + 1);
  wake(p, p->work, p->thread_asleep);
}

PipePart* pipe_oldest_done(FormPipe* p, bool wait) {
  const long oldest = p->given_back.load();
  if (p->fd < 0 && oldest >= p->handed.load()) return nullptr;
  if (wait)
    wait_for(p, p->ready, p->caller_asleep, [p, oldest] { return p->done.load() > oldest; });
  else if (p->done.load() <= oldest)
    return nullptr;
  return &p->parts[oldest % PARTS];
}

void pipe_give_back(FormPipe* p) {
  p->given_back.store(p->given_back.load() + 1);
  if (p->fd >= 0) wake(p, p->work, p->thread_asleep);
}

void pipe_stop(FormPipe* p) {
  if (!p) return;
  p->stopping.store(true);
  {
    std::lock_guard<std::mutex> lock(p->m);
    p->work.notify_one();
  }
  p->thread.join();
  delete p;
}

long long pipe_threshold() { return threshold; }

void pipe_set_threshold(long long bytes) { threshold = bytes; }
