// Reading ZET statements: one statement a line, checked word by word.
#include <algorithm>
#include <cctype>
#include <sstream>

#include "format/layout.h"
#include "zet_lang/zet_model.h"
#include "zet_lang/zet_tokens.h"

namespace kesta::dbtool {

namespace {

constexpr std::size_t RECORD_NAME_MAX = 8;   // ATLOOK asks with 8 characters
constexpr std::size_t PASSWORD_WIDTH = 23;
constexpr long WORD_MAX = 32767;
constexpr long HASH_SLOTS_MAX = 1000000;
constexpr long PER_EXTENT_MAX = 1000000;

std::string lower(const std::string& word) {
  std::string out = word;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The words of a type, by their type code; a length follows the ones
// without a fixed size.
struct type_word {
  const char* word;
  std::int16_t code;
};
constexpr type_word TYPE_WORDS[] = {
    {"integer", 1}, {"long", 2},    {"date", 3}, {"money", 4},    {"text", 5},
    {"decimal", 6}, {"time", 7},    {"real", 8}, {"hidden", 100},
};

constexpr const char TYPE_LIST[] =
    "the types are integer, long, date, money, text, decimal, time, real, hidden and code";

constexpr const char STATEMENT_LIST[] =
    "a statement begins with hash, record, end, key, length, per extent, extents, field, "
    "password, index or link";

class statement_reader {
 public:
  statement_reader(const std::vector<zet_token>& tokens, int line, zet_errors& errors)
      : tokens_(tokens), line_(line), errors_(errors) {}

  zet_pos pos(std::size_t i) const {
    return {line_, i < tokens_.size() ? tokens_[i].column : tokens_.back().column};
  }
  zet_pos here() const { return pos(next_); }
  bool more() const { return next_ < tokens_.size(); }
  const zet_token& peek() const { return tokens_[next_]; }
  bool peek_word(const char* word) const {
    return more() && !peek().quoted && lower(peek().text) == word;
  }
  const zet_token& take() { return tokens_[next_++]; }

  bool fail(zet_pos at, std::string message) {
    errors_.add(at, std::move(message));
    failed_ = true;
    return false;
  }
  bool failed() const { return failed_; }

  // A name: a word or a text; `what` names it in messages.
  bool name(zet_given<std::string>& out, const char* what, std::size_t max) {
    if (!more()) {
      out.at = pos(0);   // later checks that name the item point at its statement
      return fail(pos(0), std::string(tokens_[0].text) + " needs a " + what);
    }
    out.at = here();
    out.value = take().text;
    const std::string& n = out.value;
    if (n.empty()) return fail(out.at, std::string(what) + " is empty");
    if (n.find('\0') != std::string::npos) return fail(out.at, std::string(what) + " holds a NUL");
    if (n.back() == ' ' || n.back() == '\t')
      return fail(out.at, std::string(what) + " " + quoted(n) + " ends in a blank, which the file drops");
    if (n.size() > max)
      return fail(out.at, std::string(what) + " " + quoted(n) + " is longer than " +
                              std::to_string(max) + " characters");
    return true;
  }

  // A text in quotes of at most `max` bytes (no limit when 0).
  bool text(std::string& out, const char* what, std::size_t max, bool show = true) {
    zet_pos at = here();
    const zet_token& t = take();
    if (!t.quoted) return fail(at, std::string(what) + " is written in quotes: " + quoted(t.text));
    if (t.text.find('\0') != std::string::npos) return fail(at, std::string(what) + " holds a NUL");
    if (max != 0 && t.text.size() > max)
      return fail(at, std::string(what) + (show ? " " + quoted(t.text) : std::string()) +
                          " is longer than " + std::to_string(max) + " characters");
    out = t.text;
    return true;
  }

  // A whole number from `low` to `high`.
  bool number(zet_given<long>& out, const std::string& what, long low, long high) {
    if (!more()) return fail(pos(next_ - 1), what + " needs a number");
    out.at = here();
    const zet_token& t = take();
    const std::string& s = t.text;
    std::size_t digits_from = !s.empty() && s[0] == '-' ? 1 : 0;
    bool digits = !t.quoted && s.size() > digits_from &&
                  std::all_of(s.begin() + static_cast<long>(digits_from), s.end(),
                              [](char c) { return c >= '0' && c <= '9'; });
    if (!digits) return fail(out.at, what + ": " + quoted(s) + " is not a whole number");
    // Past 10 digits it is past every range, and past what stoll holds.
    long long v = s.size() - digits_from <= 10 ? std::stoll(s) : 0;
    if (s.size() - digits_from > 10 || v < low || v > high)
      return fail(out.at, what + " " + s + " is outside " + std::to_string(low) + " to " +
                              std::to_string(high));
    out.value = static_cast<long>(v);
    return true;
  }

  bool number(std::optional<zet_given<long>>& out, const std::string& what, long low, long high,
              zet_pos keyword) {
    if (out) return fail(keyword, what + " is given twice on this line");
    zet_given<long> value;
    if (!number(value, what, low, high)) return false;
    out = value;
    return true;
  }

  // Nothing may follow the statement's last word.
  void end_of_statement() {
    if (more() && !failed_) fail(here(), "unexpected " + quoted(peek().text) + " after the statement");
  }

 private:
  const std::vector<zet_token>& tokens_;
  int line_;
  zet_errors& errors_;
  std::size_t next_ = 1;   // the statement's word is token 0
  bool failed_ = false;
};

class zet_parser {
 public:
  explicit zet_parser(zet_errors& errors) : errors_(errors) {}

  zet_schema parse(const std::string& text) {
    // Some editors begin a UTF-8 file with a byte-order mark; it is no word.
    const std::string mark = "\xEF\xBB\xBF";
    std::istringstream in(text.compare(0, mark.size(), mark) == 0 ? text.substr(mark.size()) : text);
    int line_number = 0;
    for (std::string line; std::getline(in, line);) {
      ++line_number;
      zet_line split = split_zet_line(line);
      for (const auto& f : split.faults) fault({line_number, f.column}, f.message);
      if (split.tokens.empty()) continue;
      statement(split.tokens, line_number);
    }
    if (open_) {
      zet_record& r = schema_.records[*open_];
      fault(r.at, "record " + r.name.value + " has no end");
    }
    return std::move(schema_);
  }

 private:
  void fault(zet_pos at, std::string message) {
    errors_.add(at, std::move(message));
    if (open_) schema_.records[*open_].faulty = true;
  }

  void statement(const std::vector<zet_token>& tokens, int line) {
    statement_reader s(tokens, line, errors_);
    zet_pos at = s.pos(0);
    const zet_token& first = tokens[0];
    std::string word = first.quoted ? std::string() : lower(first.text);
    std::size_t errors_before = errors_.count();
    if (word == "hash") hash(s, at);
    else if (word == "record") record(s, at);
    else if (word == "end") end(s, at);
    else if (word == "link") link(s, at);
    else if (word == "key" || word == "length" || word == "per" || word == "extents" ||
             word == "field" || word == "password" || word == "index") {
      if (!open_) {
        fault(at, word + " belongs inside a record: between record and end");
        return;
      }
      zet_record& r = schema_.records[*open_];
      if (word == "field") field(s, at);
      else if (word == "password") password(s, at);
      else if (word == "index") index(s, at);
      else setting(s, at, word, r);
    } else {
      fault(at, first.quoted ? "a statement begins with a word, not a text"
                             : "unknown word " + quoted(first.text) + "; " + STATEMENT_LIST);
      return;
    }
    s.end_of_statement();
    if (errors_.count() != errors_before && open_) schema_.records[*open_].faulty = true;
  }

  void hash(statement_reader& s, zet_pos at) {
    if (schema_.hash_slots) {
      s.fail(at, "hash is already given at line " + std::to_string(schema_.hash_slots->at.line));
      return;
    }
    zet_given<long> slots;
    if (s.number(slots, "hash", 1, HASH_SLOTS_MAX)) schema_.hash_slots = slots;
  }

  void record(statement_reader& s, zet_pos at) {
    if (open_) {
      zet_record& r = schema_.records[*open_];
      errors_.add(at, "record begins before record " + r.name.value + " (line " +
                          std::to_string(r.at.line) + ") has its end");
      r.faulty = true;
      open_.reset();
    }
    zet_record r;
    r.at = at;
    s.name(r.name, "record name", RECORD_NAME_MAX);
    if (s.more()) s.text(r.text, "the record text", RECORD_TEXT_WIDTH);
    r.faulty = s.failed();
    schema_.records.push_back(std::move(r));
    schema_.order.push_back({zet_item::record, schema_.records.size() - 1});
    open_ = schema_.records.size() - 1;
  }

  void end(statement_reader& s, zet_pos at) {
    if (!open_) {
      s.fail(at, "end without a record");
      return;
    }
    open_.reset();
  }

  void setting(statement_reader& s, zet_pos at, const std::string& word, zet_record& r) {
    if (word == "key") {
      if (r.key) {
        s.fail(at, "key is already given at line " + std::to_string(r.key->at.line));
        return;
      }
      zet_given<std::string> key;
      if (s.name(key, "key field name", FIELD_NAME_WIDTH)) r.key = key;
    } else if (word == "length") {
      if (r.length) {
        s.fail(at, "length is already given at line " + std::to_string(r.length->at.line));
        return;
      }
      s.number(r.length, "length", REC_KEY, WORD_MAX, at);
    } else if (word == "per") {
      if (!s.peek_word("extent")) {
        s.fail(s.more() ? s.here() : at, "per is followed by extent: per extent COUNT");
        return;
      }
      s.take();
      if (r.per_extent) {
        s.fail(at, "per extent is already given at line " + std::to_string(r.per_extent->at.line));
        return;
      }
      s.number(r.per_extent, "per extent", 1, PER_EXTENT_MAX, at);
    } else {
      if (r.extents) {
        s.fail(at, "extents is already given at line " + std::to_string(r.extents->at.line));
        return;
      }
      s.number(r.extents, "extents", 0, EXTENT_COUNT, at);
    }
  }

  void field(statement_reader& s, zet_pos at) {
    zet_field f;
    f.at = at;
    f.record = *open_;
    bool named = s.name(f.name, "field name", FIELD_NAME_WIDTH);
    if (named) type(s, at, f);
    bool has_string = false;
    while (!s.failed() && s.more()) {
      zet_pos word_at = s.here();
      if (s.peek().quoted) {
        if (has_string) {
          s.fail(word_at, "a second field string");
          break;
        }
        has_string = true;
        s.text(f.string, "the field string", 0);
      } else if (s.peek_word("at")) {
        s.take();
        s.number(f.offset, "at", REC_KEY, WORD_MAX, word_at);
      } else if (s.peek_word("number")) {
        s.take();
        s.number(f.number, "number", 1, WORD_MAX, word_at);
      } else {
        s.fail(word_at, "unexpected " + quoted(s.peek().text) +
                            "; after the type come a \"string\", at WORD and number N");
      }
    }
    schema_.fields.push_back(std::move(f));
    schema_.order.push_back({zet_item::field, schema_.fields.size() - 1});
  }

  // TYPE [LENGTH], or code CODE [LENGTH].
  void type(statement_reader& s, zet_pos at, zet_field& f) {
    if (!s.more()) {
      s.fail(at, "field " + f.name.value + " needs a type");
      return;
    }
    zet_pos type_at = s.here();
    const zet_token& t = s.take();
    std::string word = t.quoted ? std::string() : lower(t.text);
    std::optional<std::int16_t> code;
    std::string what = word;
    if (word == "code") {
      zet_given<long> raw;
      if (!s.number(raw, "code", -32768, 32767)) return;
      code = static_cast<std::int16_t>(raw.value);
      what = "code " + std::to_string(raw.value);
    } else {
      for (const auto& w : TYPE_WORDS)
        if (word == w.word) code = w.code;
    }
    if (!code) {
      s.fail(type_at, "unknown type " + quoted(t.text) + "; " + TYPE_LIST);
      return;
    }
    int fixed = field_storage_size(*code, -1);
    bool length_next = s.more() && !s.peek().quoted && !s.peek_word("at") && !s.peek_word("number");
    if (fixed < 0 && !length_next) {
      s.fail(type_at, what + " needs a length: " + what + " BYTES");
      return;
    }
    long length = fixed;
    if (length_next) {
      zet_given<long> given;
      if (!s.number(given, what + " length", fixed < 0 ? 1 : 0, WORD_MAX)) return;
      length = given.value;
    }
    f.type_code = *code;
    f.length = static_cast<std::int16_t>(length);
    f.typed = true;
  }

  void password(statement_reader& s, zet_pos at) {
    zet_password p;
    p.at = at;
    p.record = *open_;
    if (!s.name(p.field, "field name", FIELD_NAME_WIDTH)) return;
    if (!s.more()) {
      s.fail(at, "password needs the password in quotes");
      return;
    }
    zet_pos word_at = s.here();
    // The texts are not shown: the error file is not as private as the source.
    if (!s.text(p.password, "the password", PASSWORD_WIDTH, false)) return;
    if (!p.password.empty() && p.password[0] == ' ') {
      s.fail(word_at, "a password cannot begin with a blank: the file would read it as none");
      return;
    }
    if (s.more() && !s.text(p.second, "the second password", PASSWORD_WIDTH, false)) return;
    schema_.passwords.push_back(std::move(p));
  }

  void index(statement_reader& s, zet_pos at) {
    zet_index x;
    x.at = at;
    x.record = *open_;
    if (s.name(x.field, "field name", FIELD_NAME_WIDTH)) schema_.indexes.push_back(std::move(x));
  }

  void link(statement_reader& s, zet_pos at) {
    zet_link l;
    l.at = at;
    if (!s.name(l.type_a, "record name", RECORD_NAME_MAX)) return;
    if (s.peek_word("at")) {
      zet_pos word_at = s.here();
      s.take();
      if (!s.number(l.offset_a, "at", REC_KEY, WORD_MAX, word_at)) return;
    }
    if (!s.more()) {
      s.fail(at, "link needs two record names: link A [at WORD] B [at WORD]");
      return;
    }
    if (!s.name(l.type_b, "record name", RECORD_NAME_MAX)) return;
    if (s.peek_word("at")) {
      zet_pos word_at = s.here();
      s.take();
      if (!s.number(l.offset_b, "at", REC_KEY, WORD_MAX, word_at)) return;
    }
    schema_.links.push_back(std::move(l));
    schema_.order.push_back({zet_item::link, schema_.links.size() - 1});
  }

  zet_errors& errors_;
  zet_schema schema_;
  std::optional<std::size_t> open_;   // the record whose block is open
};

}  // namespace

zet_schema parse_zet(const std::string& text, zet_errors& errors) {
  return zet_parser(errors).parse(text);
}

}  // namespace kesta::dbtool
