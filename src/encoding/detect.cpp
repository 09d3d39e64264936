// Guessing a file's encoding from all of its bytes, block by block.
#include "encoding/encoding.h"
#include "platform/platform.h"

namespace encoding {
namespace {
constexpr uint8_t kBom[3] = {0xEF, 0xBB, 0xBF};
constexpr uint8_t kCtrlZ = 26;
// A text that is UTF-8 but for a few bytes is UTF-8 with errors: at most
// one bad byte for every kCharactersPerBadByte characters beyond ASCII, and
// fewer than kMostBadBytes in all (a text with more is no UTF-8 text with
// a few slips, and is no longer looked at as one).
constexpr int64_t kCharactersPerBadByte = 32;
constexpr int64_t kMostBadBytes = 1000;

}  // namespace

void EncodingDetector::feed(const uint8_t* data, size_t size) {
  const uint8_t* p = data;
  const uint8_t* end = data + size;
  if (counting_) {
    words_.feed(p, end);
    scan(p, end);
    return;
  }
  // The first three bytes decide about the byte-order mark.
  while (!started_ && p < end) {
    head_[head_size_++] = *p++;
    if (head_[head_size_ - 1] != kBom[head_size_ - 1] || head_size_ == 3) {
      started_ = true;
      bom_ = head_size_ == 3 && head_[2] == kBom[2];
      if (bom_) continue;
      // The head holds every byte of the text so far.
      if (const uint8_t* at = scan(head_, head_ + head_size_)) {
        tail_size_ = 0;
        start_counting(head_, at, head_ + head_size_);
        words_.feed(p, end);
        scan(p, end);
        return;
      }
    }
  }
  // After the mark the text is UTF-8 whatever follows.
  if (p < end && !bom_) {
    if (const uint8_t* at = scan(p, end)) {
      start_counting(data, at, end);
      return;
    }
  }
  if (!bom_) keep_tail(data, end);
}

void EncodingDetector::keep_tail(const uint8_t* begin, const uint8_t* end) {
  constexpr int kRoom = static_cast<int>(sizeof tail_);
  for (const uint8_t* p = end - kRoom > begin ? end - kRoom : begin; p < end; ++p) {
    if (tail_size_ == kRoom) {
      for (int k = 1; k < kRoom; ++k) tail_[k - 1] = tail_[k];
      --tail_size_;
    }
    tail_[tail_size_++] = *p;
  }
}

// The words are counted from the beginning of the one UTF-8 broke in: its
// bytes before `at` are found in [begin, at) and, before that, in the tail.
void EncodingDetector::start_counting(const uint8_t* begin, const uint8_t* at, const uint8_t* end) {
  counting_ = true;
  uint8_t run[RussianWords::kLongest + 1];
  int n = 0;  // run[] is filled from its end
  constexpr int kRoom = static_cast<int>(sizeof run);
  const uint8_t* p = at;
  while (n < kRoom && p > begin && p[-1] >= 0x80) run[kRoom - ++n] = *--p;
  if (p == begin)
    for (int k = tail_size_; n < kRoom && k > 0 && tail_[k - 1] >= 0x80; --k) run[kRoom - ++n] = tail_[k - 1];
  words_.feed(run + kRoom - n, run + kRoom);
  if (at != nullptr) words_.feed(at, end);
}

void EncodingDetector::add_bad_bytes(int n) {
  bad_bytes_ = bad_bytes_ + n < kMostBadBytes ? bad_bytes_ + n : kMostBadBytes;
}

// Counts the characters beyond ASCII and the bytes that break UTF-8;
// returns where UTF-8 broke first, when it broke in [p, end).
const uint8_t* EncodingDetector::scan(const uint8_t* p, const uint8_t* end) {
  if (ended_ || bad_bytes_ >= kMostBadBytes) return nullptr;
  const uint8_t* const begin = p;
  const uint8_t* first_break = nullptr;
  // A character cut by the end of the previous block is finished first.
  while (pending_size_ > 0 && p < end) {
    pending_[pending_size_++] = *p++;
    char32_t cp;
    int n = decode_utf8(pending_, pending_ + pending_size_, cp);
    if (n < 0) {
      // The bytes before this one are bad, and this one is read again.
      add_bad_bytes(pending_size_ - 1);
      pending_size_ = 0;
      --p;
      // The character began before this block: its word did too.
      if (valid_) first_break = begin;
      valid_ = false;
    }
    if (n > 0) {
      pending_size_ = 0;
      ++characters_;
      if (is_cp866_non_ascii(cp)) cp866_char_ = true;
    }
  }
  static const Utf8Step* const steps = utf8_step_table();
  while (p < end) {
    // Long runs in blocks, then ASCII and the two-byte characters of code
    // page 866 a table step each, then anything else one character at a time.
    bool simple_non_ascii = false, simple_cp866 = false;
    p += skip_simple_utf8(p, end, &simple_non_ascii, &simple_cp866, &characters_);
    if (simple_non_ascii) non_ascii_ = true;
    if (simple_cp866) cp866_char_ = true;
    // Where the blocks stop, a block's worth of characters a table step
    // each, then back to the blocks.
    const uint8_t* const stop = end - p > 16 ? p + 16 : end - 1;
    uint8_t seen = 0;
    while (p < stop) {
      const Utf8Step step = steps[p[0] * 256 + p[1]];
      if (step.length == 0) break;
      seen |= step.byte;
      characters_ += step.length - 1;
      p += step.length;
    }
    if (seen >= 0x80) non_ascii_ = cp866_char_ = true;
    if (p == end) break;
    if (p >= stop && p < end - 1) continue;
    if (*p == kCtrlZ) {
      ended_ = true;
      return first_break;
    }
    non_ascii_ = non_ascii_ || *p >= 0x80;
    char32_t cp;
    int n = decode_utf8(p, end, cp);
    if (n < 0) {
      if (valid_) first_break = p;
      valid_ = false;
      ++p;
      add_bad_bytes(1);
      if (bad_bytes_ >= kMostBadBytes) return first_break;
      continue;
    }
    if (n == 0) {
      while (p < end) pending_[pending_size_++] = *p++;
      return first_break;
    }
    if (cp >= 0x80) {
      ++characters_;
      if (!cp866_char_ && is_cp866_non_ascii(cp)) cp866_char_ = true;
    }
    p += n;
  }
  return first_break;
}

Encoding EncodingDetector::result() {
  if (!started_) {
    // Fewer than three bytes, all of them a beginning of the mark.
    started_ = true;
    if (const uint8_t* at = scan(head_, head_ + head_size_)) {
      tail_size_ = 0;
      start_counting(head_, at, head_ + head_size_);
    }
  }
  if (bom_) return Encoding::utf8;
  if (pending_size_ > 0 && !ended_) {
    // The text ends inside a character: its bytes are bad, and when it
    // was UTF-8 so far, its word is the last one.
    add_bad_bytes(pending_size_);
    pending_size_ = 0;
    if (valid_) {
      valid_ = false;
      start_counting(nullptr, nullptr, nullptr);
    }
  }
  if (valid_) return cp866_char_ ? Encoding::utf8 : Encoding::cp866;
  if (cp866_char_ && bad_bytes_ < kMostBadBytes && characters_ >= kCharactersPerBadByte * bad_bytes_)
    return Encoding::utf8;
  words_.finish();
  return words_.best();
}

DetectedEncoding detect_file_encoding(const char* path) {
  DetectedEncoding out;
  int fd = platform::open_for_reading(path);
  if (fd < 0) return out;
  EncodingDetector detector;
  static thread_local uint8_t block[1 << 16];
  for (;;) {
    long n = platform::read_some(fd, block, sizeof block);
    if (n < 0) {
      platform::close_file(fd);
      return out;
    }
    if (n == 0) break;
    detector.feed(block, static_cast<size_t>(n));
  }
  platform::close_file(fd);
  out.encoding = detector.result();
  out.bom = detector.has_bom();
  out.ascii_only = detector.ascii_only();
  out.readable = true;
  return out;
}

}  // namespace encoding
