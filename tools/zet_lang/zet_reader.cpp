// Reading ZET statements: one statement a line, checked word by word.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

#include "format/layout.h"
#include "zet_lang/zet_model.h"
#include "zet_lang/zet_shown.h"
#include "zet_lang/zet_suggest.h"
#include "zet_lang/zet_tokens.h"

namespace kesta::dbtool {

namespace {

constexpr std::size_t RECORD_NAME_MAX = 8;   // ATLOOK asks with 8 bytes
constexpr std::size_t PASSWORD_WIDTH = 23;
constexpr long WORD_MAX = 32767;
constexpr long PER_EXTENT_MAX = 1000000;
constexpr std::size_t NUMBER_SHOWN_MAX = 20;   // longer digit strings are cut like names

// The cast to unsigned char is needed because std::tolower is undefined for a negative char, which
// a byte from 0x80 up can be.
std::string lower(const std::string& word) {
  std::string out = word;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string bytes_count(std::size_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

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

// The candidates for "did you mean" when a type is unknown. It has "code" on top of TYPE_WORDS,
// because type() handles that word on its own; a new type word belongs in both tables and in
// TYPE_LIST.
const std::vector<std::string> TYPE_NAMES = {"integer", "long", "date", "money", "text",
                                             "decimal", "time", "real", "hidden", "code"};
const std::vector<std::string> STATEMENT_WORDS = {"hash", "record", "end", "key", "length", "per",
                                                  "extents", "field", "password", "index", "link"};
const std::vector<std::string> FIELD_WORDS = {"at", "number"};

constexpr const char TYPE_LIST[] =
    "the types are integer, long, date, money, text, decimal, time, real, hidden and code";

constexpr const char STATEMENT_LIST[] =
    "a statement begins with hash, record, end, key, length, per extent, extents, field, "
    "password, index or link";

// The words that need an open record, which are also the ones skipped in a lost block. setting()
// treats what it does not recognise as extents, so a word added here needs its own branch there or
// in statement().
bool inside_record_word(const std::string& word) {
  return word == "key" || word == "length" || word == "per" || word == "extents" || word == "field" ||
         word == "password" || word == "index";
}

// What a name may hold, by where it is stored.
struct name_rule {
  const char* what;          // "record name", "field name"
  std::size_t max;           // bytes
  const char* limit;         // "a record name holds at most 8 bytes"
  bool space_dropped;        // stored blank padded: the file drops spaces at its end
};
constexpr name_rule RECORD_NAME{"record name", RECORD_NAME_MAX,
                                "a record name holds at most 8 bytes, as ATLOOK asks with 8", false};
constexpr name_rule FIELD_NAME{"field name", FIELD_NAME_WIDTH, "a field name holds at most 44 bytes", true};
// A link names a record type defined elsewhere: a name too long is reported
// at its record line, and a link to a name no record has as unknown.
constexpr name_rule LINKED_RECORD_NAME{"record name", static_cast<std::size_t>(-1), "", false};

// A cursor over the words of one line. It keeps a reference to the tokens, so the zet_line must
// outlive it, and the line must have at least one token, because pos() and after_last() fall back
// on the last one. Once failed_ is set it stays set, and the handlers use it to stop reading.
class statement_reader {
 public:
  statement_reader(const zet_line& line, int number, zet_errors& errors)
      : tokens_(line.tokens), cut_(line.cut), line_(number), errors_(errors) {}

  // An index past the end gives the column of the last word with length 0, so a position can be
  // asked for even when no word is left.
  zet_pos pos(std::size_t i) const {
    const zet_token& t = i < tokens_.size() ? tokens_[i] : tokens_.back();
    return {line_, t.column, i < tokens_.size() ? t.length : 0};
  }
  zet_pos here() const { return pos(next_); }
  // Just past the last word: where a missing word would go.
  zet_pos after_last() const {
    const zet_token& t = tokens_.back();
    return {line_, t.column + t.length, 0};
  }
  bool more() const { return next_ < tokens_.size(); }
  const zet_token& peek() const { return tokens_[next_]; }
  // A quoted word does not match, so a text that happens to read "at" is not taken for the
  // keyword. The argument must be in lower case, as only the source word is folded.
  bool peek_word(const char* word) const {
    return more() && !peek().quoted && lower(peek().text) == word;
  }
  // There is no check for the end here or in peek(): callers test more() first.
  const zet_token& take() { return tokens_[next_++]; }

  // The result is false so that a check can report and leave in one step with "return fail(...)".
  bool fail(zet_pos at, std::string message) {
    errors_.add(at, std::move(message));
    failed_ = true;
    return false;
  }
  // Returns what errors_.add gives, which twice() passes to errors_.note to attach a note to this
  // same error.
  std::size_t fail_with_note(zet_pos at, std::string message) {
    failed_ = true;
    return errors_.add(at, std::move(message));
  }
  // A word is missing: on a line a fault cut short it is not missing but
  // lost, and the fault is all that is said.
  bool missing(zet_pos at, std::string message) {
    // No error is added in this case, so the error count does not show the failure. That is why
    // statement() also looks at line.cut when it marks a record or field.
    if (cut_) {
      failed_ = true;
      return false;
    }
    return fail(at, std::move(message));
  }
  bool failed() const { return failed_; }
  zet_errors& errors() { return errors_; }

  // A name: a word or a text.
  bool name(zet_given<std::string>& out, const name_rule& rule) {
    if (!more()) {
      out.at = pos(0);   // later checks that name the item point at its statement
      return missing(after_last(), std::string(tokens_[0].text) + " needs a " + rule.what);
    }
    out.at = here();
    out.value = take().text;
    const std::string& n = out.value;
    if (n.empty()) return fail(out.at, std::string(rule.what) + " is empty");
    if (n.find('\0') != std::string::npos) return fail(out.at, std::string(rule.what) + " holds a NUL");
    if (rule.space_dropped && n.back() == ' ')
      return fail(out.at, std::string(rule.what) + " " + shown(n) +
                              " ends in a space; the file pads field names with spaces and drops them "
                              "at the end, so no lookup would find it");
    if (n.size() > rule.max)
      return fail(out.at, std::string(rule.what) + " " + shown(n) + " is " + bytes_count(n.size()) + "; " +
                              rule.limit);
    return true;
  }

  // A text in quotes of at most `max` bytes (no limit when 0). A secret is
  // never shown.
  bool text(std::string& out, const char* what, std::size_t max, const char* limit, bool secret = false) {
    zet_pos at = here();
    const zet_token& t = take();
    if (!t.quoted)
      return fail(at, std::string(what) + " is written in quotes" + (secret ? std::string() : ": " + shown(t.text)));
    if (t.text.find('\0') != std::string::npos) return fail(at, std::string(what) + " holds a NUL");
    if (max != 0 && t.text.size() > max)
      return fail(at, std::string(what) + (secret ? std::string() : " " + shown(t.text)) + " is " +
                          bytes_count(t.text.size()) + "; " + limit);
    out = t.text;
    return true;
  }

  // A whole number from `low` to `high`.
  bool number(zet_given<long>& out, const std::string& what, long low, long high) {
    if (!more()) return missing(after_last(), what + " needs a number");
    out.at = here();
    const zet_token& t = take();
    const std::string& s = t.text;
    // A minus sign is allowed but a plus is not. A lone "-" has size 1, which is not above
    // digits_from, so it counts as no number.
    std::size_t digits_from = !s.empty() && s[0] == '-' ? 1 : 0;
    bool digits = !t.quoted && s.size() > digits_from &&
                  std::all_of(s.begin() + static_cast<long>(digits_from), s.end(),
                              [](char c) { return c >= '0' && c <= '9'; });
    if (!digits) return fail(out.at, what + ": " + shown(s) + " is not a whole number");
    // Past 10 digits it is past every range, and past what stoll holds.
    long long v = s.size() - digits_from <= 10 ? std::stoll(s) : 0;
    // The digit count is tested again because v is only a filler 0 for a long string, and 0 can be
    // inside the range, as it is for extents. With 10 digits or fewer, v is at most 9999999999 in
    // size, which long long holds.
    if (s.size() - digits_from > 10 || v < low || v > high)
      return fail(out.at, what + " " + (s.size() <= NUMBER_SHOWN_MAX ? s : shown(s)) + " is outside " +
                              std::to_string(low) + " to " + std::to_string(high));
    out.value = static_cast<long>(v);
    return true;
  }

  // For an item that may be given once. `out` is filled only after a good number, so a failed
  // first try does not make a later one a duplicate. The keyword is already taken by then, so its
  // position is passed in for the "given twice" message.
  bool number(std::optional<zet_given<long>>& out, const std::string& what, long low, long high,
              zet_pos keyword) {
    if (out) return fail(keyword, what + " is given twice on this line");
    zet_given<long> value;
    if (!number(value, what, low, high)) return false;
    out = value;
    return true;
  }

  // Nothing may follow the statement's last word; a secret's words are
  // never shown.
  void end_of_statement(bool secret) {
    if (!more() || failed_) return;
    if (secret) fail(here(), "unexpected word after the passwords; a password statement ends there");
    else fail(here(), "unexpected " + shown(peek().text) + " after the statement");
  }

 private:
  const std::vector<zet_token>& tokens_;
  bool cut_;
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
      for (const auto& f : split.faults) fault({line_number, f.column, f.length}, f.message);
      if (split.tokens.empty()) continue;
      statement(split, line_number);
    }
    if (open_) {
      zet_record& r = schema_.records[*open_];
      fault(r.at, "record " + shown(r.name.value) + " has no end");
    }
    return std::move(schema_);
  }

 private:
  // For errors raised outside a statement_reader; it marks the open record at once, because some
  // of its callers return before statement() does its own marking.
  void fault(zet_pos at, std::string message) {
    errors_.add(at, std::move(message));
    if (open_) schema_.records[*open_].faulty = true;
  }

  void statement(const zet_line& line, int number) {
    const std::vector<zet_token>& tokens = line.tokens;
    statement_reader s(line, number, errors_);
    zet_pos at = s.pos(0);
    const zet_token& first = tokens[0];
    std::string word = first.quoted ? std::string() : lower(first.text);
    std::size_t errors_before = errors_.count();
    // After an unknown word where a record would begin, its body is not
    // read: each line of it would only say that it is outside a record.
    if (lost_block_) {
      if (word == "end" || inside_record_word(word)) {
        if (word == "end") lost_block_ = false;
        return;
      }
      lost_block_ = false;
    }
    bool secret = false;
    if (word == "hash") hash(s, at);
    else if (word == "record") record(s, at);
    else if (word == "end") end(s, at);
    else if (word == "link") link(s, at);
    else if (inside_record_word(word)) {
      if (!open_) {
        fault(at, word + " belongs inside a record: between record and end");
        return;
      }
      zet_record& r = schema_.records[*open_];
      if (word == "field") field(s, at);
      else if (word == "password") secret = password(s, at);
      else if (word == "index") index(s, at);
      else setting(s, at, word, r);
    } else {
      unknown_statement(line, at);
      return;
    }
    s.end_of_statement(secret);
    bool faulty = errors_.count() != errors_before || line.cut;
    if (faulty && word == "field") schema_.fields.back().broken = true;
    if (faulty && open_) schema_.records[*open_].faulty = true;
  }

  void unknown_statement(const zet_line& line, zet_pos at) {
    const zet_token& first = line.tokens[0];
    if (first.quoted) {
      fault(at, "a statement begins with a word, not a text");
      return;
    }
    std::string nearest = nearest_word(first.text, STATEMENT_WORDS, true);
    std::string near = nearest.empty() ? std::string() : "; did you mean " + shown(nearest) + "?";
    fault(at, "unknown word " + shown(first.text) + (near.empty() ? "; " + std::string(STATEMENT_LIST) : near));
    // The name the misspelt line meant: the next word, or what is glued to
    // a statement word when a type or text follows ("fieldC integer",
    // "recordA \"Text\""). The lines that name it are then not reported
    // again for a mistake made once.
    std::string word = lower(first.text);
    const zet_token* next = line.tokens.size() > 1 ? &line.tokens[1] : nullptr;
    std::string meant = next != nullptr ? next->text : "";
    zet_pos meant_at = next != nullptr ? zet_pos{at.line, next->column, next->length} : at;
    for (const char* statement : {"field", "record"}) {
      std::size_t length = std::strlen(statement);
      bool glued = word.size() > length && word.compare(0, length, statement) == 0;
      bool type_or_text_next =
          next == nullptr || next->quoted ||
          (std::string(statement) == "field" &&
           std::find(TYPE_NAMES.begin(), TYPE_NAMES.end(), lower(next->text)) != TYPE_NAMES.end());
      if (glued && type_or_text_next) {
        nearest = statement;
        meant = first.text.substr(length);
        meant_at = at;
      }
    }
    if (!open_) {
      lost_block_ = true;
      if (nearest == "record" && !meant.empty()) schema_.lost_records.push_back(meant);
    } else if (nearest == "field" && !meant.empty()) {
      zet_field f;
      f.at = at;
      f.record = *open_;
      f.name = {meant, meant_at};
      f.broken = true;
      f.lost = true;
      schema_.fields.push_back(std::move(f));
      schema_.order.push_back({zet_item::field, schema_.fields.size() - 1});
    }
  }

  // "X is given twice", with a note where it was given first.
  void twice(statement_reader& s, zet_pos at, const std::string& what, zet_pos first) {
    std::size_t e = s.fail_with_note(at, what + " is given twice");
    errors_.note(e, first, "first given here");
  }

  void hash(statement_reader& s, zet_pos at) {
    if (schema_.hash_slots) {
      twice(s, at, "hash", hash_at_);
      return;
    }
    zet_given<long> slots;
    // The slots and their position are stored together and only on success, so a bad hash line
    // does not turn a later good one into a duplicate.
    if (s.number(slots, "hash", 1, HASH_SLOTS_MAX)) {
      schema_.hash_slots = slots;
      hash_at_ = at;
    }
  }

  void record(statement_reader& s, zet_pos at) {
    if (open_) {
      zet_record& r = schema_.records[*open_];
      // The error goes straight to errors_ and not through s.fail, so s.failed() stays false and
      // the new record's own words are still read.
      std::size_t e = errors_.add(at, "record begins before record " + shown(r.name.value) + " has its end");
      errors_.note(e, r.at, "record " + shown(r.name.value) + " begins here");
      r.faulty = true;
      open_.reset();
    }
    zet_record r;
    r.at = at;
    s.name(r.name, RECORD_NAME);
    if (s.more()) s.text(r.text, "the record text", RECORD_TEXT_WIDTH, "a record text holds at most 16 bytes");
    r.faulty = s.failed();
    // The record is stored even when its name or text is bad, so the lines of its block have a
    // record to belong to. The order list keeps records, fields and links in source order, each as
    // a kind and an index into its own vector.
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

  // Each branch checks for a duplicate before it reads the value, as the position saved with the
  // first value is needed for the note and must not be overwritten.
  void setting(statement_reader& s, zet_pos at, const std::string& word, zet_record& r) {
    if (word == "key") {
      if (r.key) {
        twice(s, at, "key", r.key_at);
        return;
      }
      zet_given<std::string> key;
      if (s.name(key, FIELD_NAME)) {
        r.key = key;
        r.key_at = at;
      }
    } else if (word == "length") {
      if (r.length) {
        twice(s, at, "length", r.length_at);
        return;
      }
      r.length_at = at;
      s.number(r.length, "length", REC_KEY, WORD_MAX, at);
    } else if (word == "per") {
      // The second word is checked before the duplicate test, so "per" followed by something else
      // is reported as that and not as given twice.
      if (!s.peek_word("extent")) {
        std::string near = s.more() && !s.peek().quoted ? did_you_mean(s.peek().text, {"extent"}, true) : "";
        s.fail(s.more() ? s.here() : at, "per is followed by extent: per extent COUNT" + near);
        return;
      }
      s.take();
      if (r.per_extent) {
        twice(s, at, "per extent", r.per_extent_at);
        return;
      }
      r.per_extent_at = at;
      s.number(r.per_extent, "per extent", 1, PER_EXTENT_MAX, at);
    } else {
      if (r.extents) {
        twice(s, at, "extents", r.extents_at);
        return;
      }
      r.extents_at = at;
      s.number(r.extents, "extents", 0, EXTENT_COUNT, at);
    }
  }

  // After the name and type, the string, "at WORD" and "number N" may come in any order, each at
  // most once: "field X text 20 number 3" gives length 20 and number 3. A failure ends the loop,
  // but the field is still stored, which statement() relies on.
  void field(statement_reader& s, zet_pos at) {
    zet_field f;
    f.at = at;
    f.record = *open_;
    bool named = s.name(f.name, FIELD_NAME);
    if (named) type(s, f);
    bool has_string = false;
    while (!s.failed() && s.more()) {
      zet_pos word_at = s.here();
      if (s.peek().quoted) {
        if (has_string) {
          s.fail(word_at, "a second field string");
          break;
        }
        has_string = true;
        s.text(f.string, "the field string", 0, "");
      } else if (s.peek_word("at")) {
        s.take();
        s.number(f.offset, "at", REC_KEY, WORD_MAX, word_at);
      } else if (s.peek_word("number")) {
        s.take();
        s.number(f.number, "number", 1, WORD_MAX, word_at);
      } else {
        std::string near = did_you_mean(s.peek().text, FIELD_WORDS, true);
        s.fail(word_at, "unexpected " + shown(s.peek().text) +
                            (near.empty() ? "; after the type come a \"string\", at WORD and number N" : near));
      }
    }
    schema_.fields.push_back(std::move(f));
    schema_.order.push_back({zet_item::field, schema_.fields.size() - 1});
  }

  // TYPE [LENGTH], or code CODE [LENGTH].
  void type(statement_reader& s, zet_field& f) {
    if (!s.more()) {
      s.missing(s.after_last(), "field " + shown(f.name.value) + " needs a type");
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
      // Stretches the marked range over both words. With "code" at column 12 and "100" at column
      // 17, the length is 17 + 3 - 12 = 8, the size of "code 100".
      type_at.length = raw.at.column + raw.at.length - type_at.column;
    } else {
      for (const auto& w : TYPE_WORDS)
        if (word == w.word) code = w.code;
    }
    if (!code) {
      std::string near = t.quoted ? "" : did_you_mean(t.text, TYPE_NAMES, true);
      s.fail(type_at, "unknown type " + shown(t.text) + (near.empty() ? "; " + std::string(TYPE_LIST) : near));
      return;
    }
    // A negative size means that the type has no size of its own, so the source has to give one.
    int fixed = field_storage_size(*code, -1);
    // An unquoted word here that is neither "at" nor "number" is read as the length, so "long
    // nmber 3" is reported as a length that is not a whole number.
    bool length_next = s.more() && !s.peek().quoted && !s.peek_word("at") && !s.peek_word("number");
    if (fixed < 0 && !length_next) {
      s.fail(type_at, what + " needs a length: " + what + " BYTES");
      return;
    }
    long length = fixed;
    if (length_next) {
      zet_given<long> given;
      // A type with a fixed size may still be given a length, and that length then replaces the
      // fixed one. Its lowest value is 0, while a type without a size needs at least 1.
      if (!s.number(given, what + " length", fixed < 0 ? 1 : 0, WORD_MAX)) return;
      length = given.value;
    }
    f.type_at = type_at;
    f.type_code = *code;
    f.length = static_cast<std::int16_t>(length);
    // Set last, so a field whose type or length failed does not get here and its type values are
    // not filled in.
    f.typed = true;
  }

  // Returns true: the statement's words are secret.
  bool password(statement_reader& s, zet_pos at) {
    zet_password p;
    p.at = at;
    p.record = *open_;
    if (!s.name(p.field, FIELD_NAME)) return true;
    if (!s.more()) {
      s.missing(s.after_last(), "password needs the password in quotes");
      return true;
    }
    zet_pos word_at = s.here();
    // The texts are not shown: the error file is not as private as the source.
    if (!s.text(p.password, "the password", PASSWORD_WIDTH, "a password holds at most 23 bytes", true)) return true;
    if (p.password.empty()) {
      s.fail(word_at, "the password is empty, which protects nothing");
      return true;
    }
    // Reading the first byte here and below relies on the empty check above.
    if (p.password[0] == ' ') {
      s.fail(word_at, "a password cannot begin with a blank: the file would read it as none");
      return true;
    }
    // The open reads the field number on into the password's digits.
    if (p.password[0] >= '0' && p.password[0] <= '9') {
      s.fail(word_at, "a password cannot begin with a digit: the file would read it as part of the field number");
      return true;
    }
    if (s.more() && !s.text(p.second, "the second password", PASSWORD_WIDTH, "a password holds at most 23 bytes", true))
      return true;
    schema_.passwords.push_back(std::move(p));
    return true;
  }

  // An index with a bad name is not stored; the error still marks the open record.
  void index(statement_reader& s, zet_pos at) {
    zet_index x;
    x.at = at;
    x.record = *open_;
    if (s.name(x.field, FIELD_NAME)) schema_.indexes.push_back(std::move(x));
  }

  void link(statement_reader& s, zet_pos at) {
    zet_link l;
    l.at = at;
    if (!s.name(l.type_a, LINKED_RECORD_NAME)) return;
    if (s.peek_word("at")) {
      zet_pos word_at = s.here();
      s.take();
      if (!s.number(l.offset_a, "at", REC_KEY, WORD_MAX, word_at)) return;
    }
    if (!s.more()) {
      s.missing(s.after_last(), "link needs two record names: link A [at WORD] B [at WORD]");
      return;
    }
    if (!s.name(l.type_b, LINKED_RECORD_NAME)) return;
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
  // An index and not a pointer, because adding to schema_.records can move its elements.
  std::optional<std::size_t> open_;   // the record whose block is open
  bool lost_block_ = false;           // in the body of a record whose first word was unknown
  // Has a meaning only once schema_.hash_slots is set.
  zet_pos hash_at_;
};

}  // namespace

// The schema comes back even when errors were added, so the caller has to look at `errors` and at
// the marks on records and fields.
zet_schema parse_zet(const std::string& text, zet_errors& errors) {
  return zet_parser(errors).parse(text);
}

}  // namespace kesta::dbtool
