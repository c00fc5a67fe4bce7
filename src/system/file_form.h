// The form a text file has on the disk: its encoding (the text itself is
// always Shift-JIS), a UTF-8 byte-order mark, its line ends, and for each
// Shift-JIS code that two Unicode characters share, which of them the file
// uses. Converting one way and back gives the file's bytes again, so a file
// is taken in another encoding only when that holds.
#pragma once
#include <cstddef>
#include <cstdint>

// Shift-JIS is 0, so that a text set up field by field is one.
enum { ENC_SHIFT_JIS = 0, ENC_UTF8 = 1, ENC_EUC_JP = 2, ENC_AUTO = 3 };

// Room for the shared codes of the mapping (form_pair_count() of them).
constexpr int FORM_PAIRS = 24;

struct FileForm {
  int8_t encoding;  // ENC_SHIFT_JIS, ENC_UTF8 or ENC_EUC_JP
  int8_t bom;       // UTF-8 beginning with a byte-order mark
  int8_t lf_only;   // every line ends with LF alone
  // Per shared code: 0 none of its characters seen yet (the first is
  // written), k the file uses character k - 1.
  uint8_t choice[FORM_PAIRS];
};

// Shift-JIS with CR LF line ends, as the editor has always written.
inline constexpr FileForm SHIFT_JIS_FORM = {ENC_SHIFT_JIS, 0, 0, {}};

// A text in `encoding` (ENC_AUTO: Shift-JIS) with CR LF line ends.
FileForm new_file_form(int encoding);

// Shift-JIS with CR LF: bytes go through as they are.
inline bool form_is_plain(const FileForm& f) { return f.encoding == ENC_SHIFT_JIS && !f.lf_only; }

// Why a file's bytes cannot be kept.
enum { FORM_OK = 0, FORM_INVALID = 1, FORM_NO_SJIS = 2, FORM_BOTH_OF_PAIR = 3 };

// Converts the file bytes in[0, n) of f's encoding to Shift-JIS in `out`
// (at least n bytes of room: the Shift-JIS form is never longer), noting
// in f the members of shared codes it meets. Stops before a character that
// is cut at the end of `in` unless `last`, and before a character that
// cannot be kept (*fault set, else FORM_OK). Sets *used to the bytes of
// `in` taken and gives the number of bytes put in `out`. A byte-order mark
// is not looked at here.
std::size_t form_decode(FileForm* f, const unsigned char* in, std::size_t n, bool last, unsigned char* out,
                        std::size_t* used, int* fault);

// form_decode for bytes of a file, with what a file's reading notes of
// them: when they begin the file (`file_start`), a UTF-8 byte-order mark
// is taken first, noted in f and *bom set (else cleared); *non_ascii is
// set once a byte above 0x7F is among them. *used counts the mark too.
std::size_t form_decode_file(FileForm* f, const unsigned char* in, std::size_t n, bool file_start, bool last,
                             unsigned char* out, std::size_t* used, int* fault, bool* bom, bool* non_ascii);

// Whether in[0, n) is UTF-8 throughout (a character cut at the end is not).
bool bytes_are_utf8(const unsigned char* in, std::size_t n);

// Converts Shift-JIS bytes in[0, n) to f's form in `out` (`room` bytes):
// each LF as CR LF, or as LF for a text with LF line ends; each character
// in the file's encoding, a shared code as the file's member. Takes whole
// characters only (a lead byte at the end of `in` stays, unless `last`)
// and as many as fit; *used the bytes taken. Gives the bytes put in `out`,
// or -1 at a character without a form in the encoding (*used then counts
// the bytes before it). `lines` is raised for each LF taken.
long form_encode(const FileForm& f, const unsigned char* in, std::size_t n, bool last, unsigned char* out,
                 std::size_t room, std::size_t* used, long* lines);

// The longest form of one character (a CR LF or a UTF-8 character).
constexpr std::size_t FORM_CHAR_MAX = 4;

// The number of shared codes of the mapping (for the tests).
int form_pair_count();
// The processor's wider paths the conversion takes: 0 none, 1 AVX2, 2
// AVX-512 as well. The tests lower the level to check each path on one
// machine.
int form_processor_paths();
void form_limit_processor_paths(int level);
// The Unicode characters of shared code k (0 to form_pair_count() - 1):
// their number, up to `max` of them in `out`, the first the one written
// when the file uses none. `code` gets the Shift-JIS code (one byte below
// 0x100).
int form_pair_members(int k, char32_t* out, int max, unsigned* code);
// The Shift-JIS code of Unicode character u as a file is read, 0 when it
// has none (U+0000 is code 0 too: ask only above 0x7F).
unsigned form_sjis_of(char32_t u);
