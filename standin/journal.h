// The journal: one JSON object per line (UTF-8), appended to the file named by
// QUARVELIN_STANDIN_JOURNAL and written through at once, so a test reading it
// while the shell runs sees every line that has happened. Without the variable
// nothing is written.
#pragma once

#include <windows.h>

#include "base/unique_any.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarvelin::standin {

// Builds one JSON object's text, member by member, in the order given.
class JsonObjectText {
 public:
  JsonObjectText& Text(std::string_view key, std::string_view utf8);
  JsonObjectText& Text(std::string_view key, std::wstring_view text);
  JsonObjectText& NullableText(std::string_view key, const wchar_t* text);  // null when text is null
  JsonObjectText& Number(std::string_view key, double value);
  JsonObjectText& Integer(std::string_view key, long long value);
  JsonObjectText& Bool(std::string_view key, bool value);
  JsonObjectText& Raw(std::string_view key, std::string_view json);  // json must be valid JSON text
  std::string Finish() const { return body_ + "}"; }

 private:
  void Key(std::string_view key);
  std::string body_ = "{";
};

// utf8 as a JSON string, quotes included. Bytes that are not UTF-8 become
// U+FFFD, so every line stays readable JSON whatever a page or a URI held.
std::string QuoteJsonString(std::string_view utf8);

// [[name, value], ...] in the order given.
std::string HeaderListJson(const std::vector<std::pair<std::wstring, std::wstring>>& headers);

class Journal {
 public:
  Journal() = default;
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // Opens path for appending (creating it); an empty path turns the journal off.
  // Returns false when the file cannot be opened (the journal is then off).
  bool Open(const std::wstring& path);
  void Close();
  bool Enabled() const { return file_.Valid(); }

  // Appends one line: the time stamp and kind first, then the given members.
  void Call(std::string_view name, const std::string& argsJson, HRESULT result);
  // An event line stamped with when its delivery began.
  void Event(double tMs, std::string_view name, const std::string& argsJson, HRESULT result);
  void RequestSent(std::wstring_view uri, const std::vector<std::pair<std::wstring, std::wstring>>& headers,
                   bool filtered);
  void Note(std::string_view text, const std::string& detailsJson = "{}");
  // A complete line: {"t_ms":..,"kind":..,<members>}.
  void Line(std::string_view kind, std::string_view membersAfterKind, double tMs = -1);

  // While an event is being delivered, the lines of the calls its handler
  // makes are held back and written after the event's own line, which can
  // only be written once the handler has returned its result: the journal
  // then reads in the order things happened (event, then what it caused).
  void Hold();
  void ReleaseHeld();

 private:
  void Append(const std::string& line);
  std::mutex mutex_;
  UniqueFile file_;
  int holding_ = 0;
  std::vector<std::string> held_;
};

// Milliseconds since the stand-in was loaded into the process.
double MillisecondsSinceLoad();
void MarkLoadTime();

}  // namespace quarvelin::standin
