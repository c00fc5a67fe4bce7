#include "config/config_file.h"

#include <cstdlib>
#include <cstring>

#include "config/config_messages.h"
#include "config/settings.h"
#include "files/paths.h"
#include "system/environment.h"
#include "system/shift_jis.h"
#include "system/sjis_text.h"
#include "system/std_output.h"
#include "system/text_stream.h"

namespace {

const char* const CONFIG_NAME = "SEKIRA.CFG";

enum {
  ERR_NO_KEYWORD = 0,
  ERR_UNKNOWN_KEYWORD = 1,
  ERR_NO_EQUALS = 2,
  ERR_NO_NUMBER = 3,
  ERR_NO_SEMICOLON = 4,
  ERR_BAD_CHARACTER = 5,
  ERR_NOT_ON_OFF = 6,
  ERR_NOT_KEY = 7,
  ERR_TAB_RANGE = 8,
  ERR_NOT_BACKUP_FORM = 9,
  ERR_NOT_ENCODING = 10,
};

enum Token { TOK_END, TOK_EQUALS, TOK_SEMICOLON, TOK_WORD, TOK_NUMBER };

constexpr int WORD_MAX = 16;

// The reader's state while the file is read.
TextStream* file;
int look;           // lookahead character, -1 at the end of the file
Token token;
char word[WORD_MAX + 1];
uint16_t number;
int line;
int error_number;   // of the error that abandoned the statement
int error_count;

void advance() { look = stream_getc(file); }

bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '@'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
int hex_value(int c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool fail(int n) {
  error_number = n;
  return false;
}

bool next_token() {
  // Ctrl-Z bytes are blanks: the file's end mark may be a run of them.
  while (look == ' ' || (look >= 0x09 && look <= 0x0D) || look == 0x1A) {
    if (look == '\n') ++line;
    advance();
  }
  if (look < 0) {
    token = TOK_END;
    return true;
  }
  if (look == '=' || look == ';') {
    token = look == '=' ? TOK_EQUALS : TOK_SEMICOLON;
    advance();
    return true;
  }
  if (is_letter(look)) {
    int n = 0;
    while (is_letter(look)) {
      if (n < WORD_MAX) word[n++] = static_cast<char>(look);
      advance();
    }
    word[n] = '\0';
    token = TOK_WORD;
    return true;
  }
  if (is_digit(look)) {
    number = 0;
    if (look == '0') {
      advance();
      if (look == 'x') {
        advance();
        for (int v; (v = hex_value(look)) >= 0; advance()) number = static_cast<uint16_t>(number * 16 + v);
        token = TOK_NUMBER;
        return true;
      }
    }
    for (; is_digit(look); advance()) number = static_cast<uint16_t>(number * 10 + (look - '0'));
    token = TOK_NUMBER;
    return true;
  }
  return fail(ERR_BAD_CHARACTER);
}

// "= value" has been reached with the token on "=": checks it and reads the
// value token.
bool read_equals_value() {
  if (token != TOK_EQUALS) return fail(ERR_NO_EQUALS);
  return next_token();
}

// "; " after the value, and the token after it.
bool finish_statement() {
  if (!next_token()) return false;
  if (token != TOK_SEMICOLON) return fail(ERR_NO_SEMICOLON);
  return next_token();
}

bool read_integer(int16_t* setting) {
  if (!read_equals_value()) return false;
  if (token != TOK_NUMBER) return fail(ERR_NO_NUMBER);
  int16_t value = static_cast<int16_t>(number);
  // A width of 0 would divide by zero and one above 80 cannot fit a record.
  if (setting == &settings.tabsize && (number < TAB_WIDTH_MIN || number > TAB_WIDTH_MAX)) return fail(ERR_TAB_RANGE);
  *setting = value;
  return finish_statement();
}

bool read_on_off(int16_t* setting) {
  if (!read_equals_value()) return false;
  if (token != TOK_WORD) return fail(ERR_NOT_ON_OFF);
  if (std::strcmp(word, "on") == 0) {
    *setting = 1;
  } else if (std::strcmp(word, "off") == 0) {
    *setting = 0;
  } else {
    return fail(ERR_NOT_ON_OFF);
  }
  return finish_statement();
}

bool read_key(int16_t* setting) {
  if (!read_equals_value()) return false;
  if (token != TOK_WORD || word[0] == '\0' || word[1] != '\0') return fail(ERR_NOT_KEY);
  char c = word[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  *setting = c == '@' ? 0 : static_cast<int16_t>(c - 64);
  return finish_statement();
}

// dos: the last extension replaced by .BAK; full: .BAK added to the whole
// name; off: no backup.
bool read_backup_form(int16_t* setting) {
  if (!read_equals_value()) return false;
  if (token != TOK_WORD) return fail(ERR_NOT_BACKUP_FORM);
  if (std::strcmp(word, "dos") == 0) {
    *setting = BACKUP_DOS;
  } else if (std::strcmp(word, "full") == 0) {
    *setting = BACKUP_WHOLE_NAME;
  } else if (std::strcmp(word, "off") == 0) {
    *setting = BACKUP_NONE;
  } else {
    return fail(ERR_NOT_BACKUP_FORM);
  }
  return finish_statement();
}

// auto, shift_jis, utf-8 or euc-jp: read here as they stand, since a
// word of the file holds letters only.
bool read_encoding_name(int16_t* setting) {
  if (token != TOK_EQUALS) return fail(ERR_NO_EQUALS);
  while (look == ' ' || (look >= 0x09 && look <= 0x0D)) {
    if (look == '\n') ++line;
    advance();
  }
  char name[WORD_MAX + 1];
  int n = 0;
  while (is_letter(look) || is_digit(look) || look == '-' || look == '_') {
    if (n < WORD_MAX) name[n++] = static_cast<char>(look);
    advance();
  }
  name[n] = '\0';
  if (std::strcmp(name, "auto") == 0) {
    *setting = ENC_AUTO;
  } else if (std::strcmp(name, "shift_jis") == 0) {
    *setting = ENC_SHIFT_JIS;
  } else if (std::strcmp(name, "utf-8") == 0) {
    *setting = ENC_UTF8;
  } else if (std::strcmp(name, "euc-jp") == 0) {
    *setting = ENC_EUC_JP;
  } else {
    return fail(ERR_NOT_ENCODING);
  }
  return finish_statement();
}

enum Kind { INTEGER, ON_OFF, KEY, BACKUP_FORM, ENCODING };

struct Keyword {
  const char* name;  // empty at the end of the table
  Kind kind;
  int16_t* setting;
};

const Keyword keywords[] = {
    {"txtcolor", INTEGER, &settings.txtcolor},
    {"infcolor", INTEGER, &settings.infcolor},
    {"barcolor", INTEGER, &settings.barcolor},
    {"wincolor", INTEGER, &settings.wincolor},
    {"insmode", ON_OFF, &settings.insmode},
    {"indmode", ON_OFF, &settings.indmode},
    {"fremode", ON_OFF, &settings.fremode},
    {"tabsize", INTEGER, &settings.tabsize},
    {"lineup", KEY, &settings.lineup},
    {"charleft", KEY, &settings.charleft},
    {"linedown", KEY, &settings.linedown},
    {"charright", KEY, &settings.charright},
    {"delchar", KEY, &settings.delchar},
    {"pageup", KEY, &settings.pageup},
    {"pagedown", KEY, &settings.pagedown},
    {"insline", KEY, &settings.insline},
    {"delline", KEY, &settings.delline},
    {"crchar", INTEGER, &settings.crchar},
    {"title", ON_OFF, &settings.title},
    {"undo", ON_OFF, &settings.undo},
    {"backup", BACKUP_FORM, &settings.backup},
    {"copywait", INTEGER, &settings.copywait},
    {"encoding", ENCODING, &settings.encoding},
    {"", INTEGER, nullptr},
};

bool statement() {
  if (token != TOK_WORD) return fail(ERR_NO_KEYWORD);
  if (!next_token()) return false;
  // When the token after the keyword is a word, it has replaced the keyword
  // in the buffer; that word is what is looked up.
  const Keyword* k = keywords;
  while (k->name[0] && std::strcmp(k->name, word) != 0) ++k;
  if (!k->name[0]) return fail(ERR_UNKNOWN_KEYWORD);
  switch (k->kind) {
    case INTEGER: return read_integer(k->setting);
    case ON_OFF: return read_on_off(k->setting);
    case KEY: return read_key(k->setting);
    case BACKUP_FORM: return read_backup_form(k->setting);
    case ENCODING: return read_encoding_name(k->setting);
  }
  return false;
}

void skip_statement() {
  while (look >= 0 && look != ';') {
    if (look == '\n') ++line;
    advance();
  }
  if (look == ';') advance();
}

void read_statements() {
  advance();
  line = 1;
  error_count = 0;
  bool ok = next_token();
  for (;;) {
    if (ok) {
      if (token == TOK_END) break;
      ok = statement();
      continue;
    }
    dos_printf("\nError in line %d of SEKIRA.CFG ( %s )", line, sjis_text(MSG_CONFIG_ERRORS[error_number]));
    ++error_count;
    skip_statement();
    if (look < 0) break;
    ok = next_token();
  }
}


// The name of the file to read: SEKIRA.CFG here, else in the directory the
// environment variable SEKIRA names. Empty when a path would not fit.
void choose_file(char* name) {
  std::strcpy(name, CONFIG_NAME);
  if (file_exists(CONFIG_NAME)) return;
  const char* dir = dos_getenv("SEKIRA");
  if (!dir) return;
  char upper[PATH_CAPACITY];
  std::size_t n = std::strlen(dir);
  if (n >= sizeof upper) {
    name[0] = '\0';
    return;
  }
  // Upper case outside double-byte characters, whose second byte may look
  // like a letter.
  for (std::size_t i = 0; i <= n; ++i) {
    auto b = static_cast<unsigned char>(dir[i]);
    upper[i] = b >= 'a' && b <= 'z' ? static_cast<char>(b - 32) : dir[i];
    if (is_lead_byte(b) && dir[i + 1]) {
      ++i;
      upper[i] = dir[i];
    }
  }
  char full[PATH_CAPACITY];
  if (make_full_path(upper, full) != 0) {
    name[0] = '\0';
    return;
  }
  std::size_t len = std::strlen(full);
  bool ends_with_separator = false;
  for (std::size_t i = 0; i < len; ++i) {
    if (is_lead_byte(static_cast<unsigned char>(full[i])) && i + 1 < len) {
      ++i;
      ends_with_separator = false;
    } else {
      ends_with_separator = full[i] == '\\';
    }
  }
  const char* tail = ends_with_separator ? CONFIG_NAME : "\\SEKIRA.CFG";
  if (len + std::strlen(tail) + 1 > PATH_CAPACITY) {
    name[0] = '\0';
    return;
  }
  std::strcpy(name, full);
  std::strcat(name, tail);
}

}  // namespace

int read_config_file_status() {
  char name[PATH_CAPACITY];
  choose_file(name);
  if (!name[0] || !file_exists(name)) return 0;
  file = stream_open_read(name);
  if (!file) {
    dos_puts(sjis_text(MSG_CONFIG_CANNOT_OPEN));
    return 1;
  }
  read_statements();
  stream_close(file);
  file = nullptr;
  if (error_count) {
    dos_printf("\n\n%d Errors found\n", error_count);
    return 1;
  }
  return 0;
}

void read_config_file() {
  if (read_config_file_status() != 0) {
    dos_flush_stdout();
    std::exit(1);
  }
}
