// One read-only query over a SQLite file of a data package: opens the file,
// prepares the statement and steps through its rows; everything is released
// when the query goes out of scope. Failures throw std::runtime_error naming
// the file.
#pragma once
#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace mkdata {

class SqliteQuery {
 public:
  SqliteQuery(const std::string& path, const char* sql) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
      Fail(path, db_ ? sqlite3_errmsg(db_) : "open failed");
    if (sqlite3_prepare_v2(db_, sql, -1, &st_, nullptr) != SQLITE_OK) Fail(path, sqlite3_errmsg(db_));
  }
  ~SqliteQuery() {
    sqlite3_finalize(st_);
    sqlite3_close(db_);
  }
  SqliteQuery(const SqliteQuery&) = delete;
  SqliteQuery& operator=(const SqliteQuery&) = delete;

  // The next row; false after the last.
  bool Step() { return sqlite3_step(st_) == SQLITE_ROW; }
  std::string Text(int col) const {
    const unsigned char* t = sqlite3_column_text(st_, col);
    return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
  }
  double Double(int col) const { return sqlite3_column_double(st_, col); }
  bool IsNull(int col) const { return sqlite3_column_type(st_, col) == SQLITE_NULL; }

 private:
  [[noreturn]] void Fail(const std::string& path, const std::string& message) {
    const std::string text = path + ": " + message;
    sqlite3_finalize(st_);
    sqlite3_close(db_);
    db_ = nullptr;
    st_ = nullptr;
    throw std::runtime_error(text);
  }
  sqlite3* db_ = nullptr;
  sqlite3_stmt* st_ = nullptr;
};

}  // namespace mkdata
