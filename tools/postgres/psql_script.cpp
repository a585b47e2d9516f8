/*
 * Writes the export as a psql script, to a file of its own or to a stream that the caller opened.
 * The constructor writes the settings and BEGIN, the base class adds tables, rows and indexes in
 * order, and finish adds COMMIT.
 */
#include "postgres/psql_script.h"

#include "build/db_source.h"
#include "export/streamed_file.h"
#include "postgres/copy_writer.h"

namespace kesta::dbtool {

namespace {

class script_writer : public copy_writer {
 public:
  script_writer(const host_code_page& page, const std::string& schema, std::FILE* out, const std::string& target,
                bool replace)
      : copy_writer(page, schema), out_(out) {
    if (!target.empty()) file_ = std::make_unique<streamed_file>(target, replace);
    // A failing statement ends the script, so that COMMIT is never reached
    // after one; the rows are UTF-8 whatever the client's locale.
    put("\\set ON_ERROR_STOP on\nSET client_encoding = 'UTF8';\nBEGIN;\n");
  }

  void finish() override {
    copy_writer::finish();
    put("COMMIT;\n");
    if (file_) {
      // Reached after the last write, so an export that throws earlier does not commit its file.
      file_->commit();
      return;
    }
    // stdio may hold bytes back, so a full disk can first show at the flush.
    if (std::fflush(out_) != 0 || std::ferror(out_)) throw source_error("cannot write the export");
  }

 protected:
  void statements(const std::string& sql) override { put(sql); }
  void copy_begin(const std::string& copy_statement) override { put(copy_statement); }
  void copy_data(const std::string& rows) override { put(rows); }
  // Ends the inline rows. It stands on a line of its own because a row ends in a line feed, and no
  // text value can look like it, as backslashes in values are doubled.
  void copy_end() override { put("\\.\n"); }

 private:
  void put(const std::string& bytes) {
    if (file_) {
      file_->write(bytes.data(), bytes.size());
    } else if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size()) {
      throw source_error("cannot write the export");
    }
  }

  // Used only when there is no file_; this class does not close it.
  std::FILE* out_;
  std::unique_ptr<streamed_file> file_;
};

}  // namespace

std::unique_ptr<table_writer> psql_script_writer(const host_code_page& page, const std::string& schema,
                                                 std::FILE* out, const std::string& target, bool replace) {
  return std::make_unique<script_writer>(page, schema, out, target, replace);
}

}  // namespace kesta::dbtool
