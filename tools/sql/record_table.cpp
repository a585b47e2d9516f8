/*
 * Ties an SQL table to one record type of a file. record_table reads the file once, fixes the
 * columns and the key column, and closes it; table_read then locks and opens the file again for a
 * statement, reads its state anew and refuses it if the columns differ. Both go through
 * read_state, so they find the record type by the same rules. One process-wide mutex guards
 * opening, closing, locking and mending, and is held only for those steps, not while records are
 * read.
 */
#include "sql/record_table.h"

#include <cerrno>
#include <cstring>

#include "build/db_source.h"
#include "build/replace_marker.h"
#include "platform/host_handles.h"
#include "platform/host_durable_files.h"
#include "read/record_walk.h"
#include "sql/key_probe.h"

namespace kesta::dbtool {

namespace {

// The mutex is not recursive: code that holds it must not open or destroy a guarded_file or call
// release_lock, which take it themselves.
std::mutex& handles_mutex() {
  static std::mutex mutex;
  return mutex;
}

// The file's record type, plan and columns as the file has them now.
struct file_state {
  int record_type = 0;
  table_plan plan;
  table_columns columns;
};

file_state read_state(const table_options& o, const host_code_page& page, db_file& file, db_layout& layout) {
  const std::string& path = o.file;
  std::string first_problem;
  layout = read_layout(file, [&](const problem& p) {
    if (first_problem.empty()) first_problem = p.message;
  });
  if (file.failed()) throw source_error("cannot read " + path + ": " + file.failure());
  if (layout.level < db_layout::TEXTS)
    throw source_error(path + ": " + first_problem + (layout.foreign ? "" : " (dbtool check names every problem)"));
  file_state state;
  // A number other than 0 wins over the name. For names, the first record type that matches is
  // taken.
  if (o.number != 0) {
    if (o.number < 1 || o.number > layout.h.NREC)
      throw source_error(path + ": no record type has the number " + std::to_string(o.number));
    state.record_type = o.number;
  } else {
    std::string wanted = bytes_from_text(o.type, "type");
    for (int r = 1; r <= layout.h.NREC && state.record_type == 0; ++r)
      if (layout.record_names[static_cast<std::size_t>(r)] == wanted) state.record_type = r;
    if (state.record_type == 0) throw source_error(path + ": no record type is named \"" + o.type + "\"");
  }
  std::vector<bool> hidden(static_cast<std::size_t>(layout.h.NFLD) + 1, false);
  if (!o.all) hidden = protected_fields(path, layout.h.NFLD);
  // A table's columns are named within it: the export's whole set is not needed.
  state.plan = std::move(plan_tables(layout, {state.record_type}, hidden, page).front());
  for (const table_column& c : state.plan.shape.columns) {
    state.columns.names.push_back(c.name);
    state.columns.type_codes.push_back(c.type_code);
  }
  return state;
}

}  // namespace

guarded_file::~guarded_file() {
  std::lock_guard<std::mutex> hold(handles_mutex());
  // Closing here, not in the member's own destructor, keeps it under the mutex, which is let go
  // when this body ends.
  file_.reset();
}

bool guarded_file::open(const std::string& path, std::string& reason) {
  std::lock_guard<std::mutex> hold(handles_mutex());
  file_ = std::make_unique<db_file>();
  return file_->open(path, reason);
}

// code_page_encoder has no default constructor, so encoder_ starts from the still empty page_ and
// is rebuilt once the page is loaded. page_ must stay declared before encoder_.
record_table::record_table(table_options options) : options_(std::move(options)), encoder_(page_) {
  const std::string& path = options_.file;
  std::string reason;
  if (!host_load_code_page(options_.encoding.c_str(), page_, reason))
    throw source_error("encoding " + options_.encoding + ": " + reason);
  encoder_ = code_page_encoder(page_);
  {
    // The block ends before file.open, which takes the same mutex and would otherwise deadlock.
    std::lock_guard<std::mutex> hold(handles_mutex());
    std::string unmended = mend_replaced_files(path);
    if (!unmended.empty()) throw source_error("cannot read " + path + ": " + unmended);
  }
  guarded_file file;
  if (!file.open(path, reason)) throw source_error("cannot read " + path + ": " + reason);
  db_layout layout;
  file_state state = read_state(options_, page_, file.get(), layout);
  columns_ = state.columns;
  records_estimate_ = allocated_records(layout, state.record_type);
  if (searchable_key_field(layout, state.record_type) != 0 && state.plan.shape.key_column > 0)
    key_column_ = state.plan.shape.key_column;
}

// Ask key_column first: when it is 0, this gives the name of column 0, not of a key.
const std::string& record_table::key_name() const { return columns_.names[static_cast<std::size_t>(key_column_)]; }

std::string record_table::declaration() const {
  std::string sql = "CREATE TABLE x(";
  for (std::size_t i = 0; i < columns_.names.size(); ++i) {
    sql += (i ? ", " : "") + quoted_identifier(columns_.names[i]) + " " + sql_type(columns_.type_codes[i], sql_dialect::sqlite);
    if (columns_.type_codes[i] == RECORD_NUMBER_COLUMN) sql += " PRIMARY KEY";
  }
  return sql + ")";
}

table_read::table_read(const record_table& table) : table_(table) {
  const std::string& path = table.options().file;
  {
    std::lock_guard<std::mutex> hold(handles_mutex());
    // The lock comes before the open, so the layout is read while it is held.
    host_path_lock lock = host_lock_path(path.c_str(), host_lock_kind::shared);
    if (lock.result == host_lock_result::held_elsewhere)
      throw source_error("cannot read " + path + ": another program is using it");
    if (lock.result == host_lock_result::failed)
      throw source_error("cannot read " + path + ": it cannot be locked: " + std::strerror(errno));
    lock_handle_ = lock.handle;
  }
  try {
    std::string reason;
    if (!file_.open(path, reason)) throw source_error("cannot read " + path + ": " + reason);
    file_state state = read_state(table.options(), table.page(), file_.get(), layout_);
    // Statements are prepared against the declared columns, so a change of name, type code or
    // order must stop the read.
    if (!(state.columns == table.columns()))
      throw source_error(path + ": the columns of record type " +
                         (table.options().number != 0 ? std::to_string(table.options().number) : table.options().type) +
                         " changed since the table was made; make the table again");
    record_type_ = state.record_type;
    plan_ = std::move(state.plan);
    plan_without_links_ = plan_;
    for (column_source& c : plan_without_links_.sources) c.linked_type = 0;
    allocated_ = allocated_records(layout_, record_type_);
    record_words_ = layout_.record_length[static_cast<std::size_t>(record_type_)];
  } catch (...) {
    // A constructor that throws does not run its class's destructor, so the lock is released by
    // hand.
    release_lock();
    throw;
  }
}

table_read::~table_read() { release_lock(); }

void table_read::release_lock() {
  // A negative handle means no lock is held, which makes a second call harmless.
  if (lock_handle_ < 0) return;
  std::lock_guard<std::mutex> hold(handles_mutex());
  host_close(lock_handle_);
  lock_handle_ = -1;
}

void table_read::fill(std::int64_t number, const std::uint8_t* bytes, bool links, std::vector<export_value>& values) {
  // Each of the two is built at its first use and kept for the statement, so linked records are
  // looked up only if link values are asked for. Being a reference, made stores the new object in
  // the member.
  std::unique_ptr<column_values>& made = links ? values_ : values_without_links_;
  if (!made) {
    const table_plan& plan = links ? plan_ : plan_without_links_;
    made = std::make_unique<column_values>(file_.get(), layout_, std::vector<table_plan>{plan});
    check_reads();
  }
  made->fill(links ? plan_ : plan_without_links_, number, bytes, values);
}

void table_read::check_reads() const {
  // db_file remembers a failure, and this turns it into an exception. fill tests for one only
  // after building column_values, so callers must test after later reads.
  if (file_.get().failed())
    throw source_error("cannot read " + table_.options().file + ": " + file_.get().failure());
}

}  // namespace kesta::dbtool
