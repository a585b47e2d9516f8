// dbtool: builds database files from JSON sources and dumps them back.
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "db_create.h"

int main(int argc, char** argv) {
  CLI::App app{"Builds database files from readable JSON sources and dumps them back."};
  app.require_subcommand(1);

  std::string source_path, out_path, dump_path;
  CLI::App* create = app.add_subcommand("create", "Build OUT.db (and its companions) from SOURCE.json");
  create->add_option("source", source_path, "JSON source")->required();
  create->add_option("out", out_path, "database file to write")->required();
  std::string order_name = "native", index_order_name;
  create->add_option("--order", order_name, "write the numbers as a machine of this order does")
      ->check(CLI::IsMember({"native", "bytes", "words", "both"}));
  create->add_option("--index-order", index_order_name, "the order of field.idx (default: --order)")
      ->check(CLI::IsMember({"native", "bytes", "words", "both"}));
  CLI::App* dump = app.add_subcommand("dump", "Print FILE.db as a JSON source");
  dump->add_option("file", dump_path, "database file")->required();

  CLI11_PARSE(app, argc, argv);

  try {
    if (create->parsed()) {
      std::FILE* in = std::fopen(source_path.c_str(), "rb");
      if (in == nullptr) throw kesta::dbtool::source_error("cannot read " + source_path);
      std::string text;
      char chunk[4096];
      for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) text.append(chunk, n);
      std::fclose(in);
      auto order = *kesta::dbtool::byte_order_from(order_name);
      auto index_order =
          index_order_name.empty() ? order : *kesta::dbtool::byte_order_from(index_order_name);
      kesta::dbtool::create_database(text, out_path, order, index_order);
    } else {
      std::fputs(kesta::dbtool::dump_database(dump_path).c_str(), stdout);
    }
  } catch (const kesta::dbtool::source_error& e) {
    std::fprintf(stderr, "dbtool: %s\n", e.what());
    return 1;
  }
  return 0;
}
