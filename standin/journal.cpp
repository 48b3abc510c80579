/*
 * Writes the journal as one JSON object per line. JsonObjectText builds member text, and Line
 * prefixes the time stamp and kind. Append writes through to the file, or, while a Hold is active,
 * queues the line until the matching ReleaseHeld. Event writes straight to the file, bypassing
 * that queue, which places an event's line before the held lines of calls its handler made. One
 * mutex guards the file handle, the hold count and the queue.
 */
#include "standin/journal.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

#include "base/format_hresult_hex.h"
#include "base/utf_conversion.h"

namespace quarvelin::standin {

namespace {

// Zero until MarkLoadTime stores the counter at load; times are measured from whatever it holds.
LARGE_INTEGER& LoadCounter() {
  static LARGE_INTEGER counter{};
  return counter;
}

}  // namespace

void MarkLoadTime() { QueryPerformanceCounter(&LoadCounter()); }

double MillisecondsSinceLoad() {
  LARGE_INTEGER now{};
  LARGE_INTEGER frequency{};
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  // A zero frequency would divide by zero, so time then reads as 0; otherwise ticks over
  // frequency, e.g. 30,000 ticks at 10,000,000 per second give 3.0 ms.
  if (frequency.QuadPart == 0) return 0;
  return static_cast<double>(now.QuadPart - LoadCounter().QuadPart) * 1000.0 /
         static_cast<double>(frequency.QuadPart);
}

std::string QuoteJsonString(std::string_view utf8) {
  return nlohmann::json(std::string(utf8)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void JsonObjectText::Key(std::string_view key) {
  // A body longer than the opening brace already holds a member, so a comma separates the new one.
  if (body_.size() > 1) body_ += ',';
  body_ += QuoteJsonString(key);
  body_ += ':';
}

JsonObjectText& JsonObjectText::Text(std::string_view key, std::string_view utf8) {
  Key(key);
  body_ += QuoteJsonString(utf8);
  return *this;
}

JsonObjectText& JsonObjectText::Text(std::string_view key, std::wstring_view text) {
  return Text(key, std::string_view(WideToUtf8(text)));
}

JsonObjectText& JsonObjectText::NullableText(std::string_view key, const wchar_t* text) {
  if (text == nullptr) return Raw(key, "null");
  return Text(key, std::wstring_view(text));
}

JsonObjectText& JsonObjectText::Number(std::string_view key, double value) {
  Key(key);
  // JSON has no NaN or infinity, so those become null; finite values keep three decimals, e.g. 2.5
  // as 2.500.
  if (!std::isfinite(value)) {
    body_ += "null";
    return *this;
  }
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.3f", value);
  body_ += buffer;
  return *this;
}

JsonObjectText& JsonObjectText::Integer(std::string_view key, long long value) {
  Key(key);
  body_ += std::to_string(value);
  return *this;
}

JsonObjectText& JsonObjectText::Bool(std::string_view key, bool value) {
  Key(key);
  body_ += value ? "true" : "false";
  return *this;
}

JsonObjectText& JsonObjectText::Raw(std::string_view key, std::string_view json) {
  Key(key);
  body_ += json;
  return *this;
}

std::string HeaderListJson(const std::vector<std::pair<std::wstring, std::wstring>>& headers) {
  std::string out = "[";
  for (const auto& header : headers) {
    if (out.size() > 1) out += ',';
    out += "[" + QuoteJsonString(WideToUtf8(header.first)) + "," + QuoteJsonString(WideToUtf8(header.second)) + "]";
  }
  return out + "]";
}

Journal::~Journal() { Close(); }

bool Journal::Open(const std::wstring& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Closed first, so a failed or empty open leaves the journal off rather than writing to the old
  // file.
  file_.Reset();
  if (path.empty()) return true;
  // Shared for reading and writing so that tests can read it while we run and
  // a second process (the shell started twice) appends to the same file.
  file_.Reset(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file_.Valid();
}

void Journal::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  file_.Reset();
}

namespace {

void WriteLine(HANDLE file, const std::string& line) {
  const std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

void Journal::Append(const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!file_) return;
  if (holding_ > 0) {
    held_.push_back(line);
    return;
  }
  WriteLine(file_.Get(), line);
}

void Journal::Hold() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++holding_;
}

void Journal::ReleaseHeld() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Holds nest: only the release that brings the count to zero writes the queue, and an unmatched
  // release leaves the count at zero. Held lines are dropped if the file was closed meanwhile.
  if (holding_ > 0) --holding_;
  if (holding_ > 0) return;
  if (file_) {
    for (const std::string& line : held_) WriteLine(file_.Get(), line);
  }
  held_.clear();
}

void Journal::Line(std::string_view kind, std::string_view membersAfterKind, double tMs) {
  if (!Enabled()) return;
  // A negative tMs means now; the closing brace is then removed so members can follow kind, e.g.
  // {"t_ms":1.500,"kind":"note","text":...}.
  std::string line =
      JsonObjectText().Number("t_ms", tMs >= 0 ? tMs : MillisecondsSinceLoad()).Text("kind", kind).Finish();
  line.pop_back();  // the closing brace
  if (!membersAfterKind.empty()) {
    line += ',';
    line += membersAfterKind;
  }
  line += '}';
  Append(line);
}

namespace {

// The members of an object's text without its braces.
std::string_view Inner(const std::string& objectJson) {
  std::string_view view(objectJson);
  // Text shorter than two characters is returned as is; a Finish() result always has both braces.
  if (view.size() >= 2) view = view.substr(1, view.size() - 2);
  return view;
}

}  // namespace

void Journal::Call(std::string_view name, const std::string& argsJson, HRESULT result) {
  if (!Enabled()) return;
  Line("call", Inner(JsonObjectText().Text("name", name).Raw("args", argsJson).Text("result", FormatHresult(result)).Finish()));
}

void Journal::Event(double tMs, std::string_view name, const std::string& argsJson, HRESULT result) {
  if (!Enabled()) return;
  // Written ahead of whatever the delivery's handler caused (held back meanwhile).
  std::string line = JsonObjectText().Number("t_ms", tMs).Text("kind", "event").Finish();
  line.pop_back();
  line += ',';
  line += Inner(JsonObjectText().Text("name", name).Raw("args", argsJson).Text("result", FormatHresult(result)).Finish());
  line += '}';
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_) WriteLine(file_.Get(), line);
}

void Journal::RequestSent(std::wstring_view uri, const std::vector<std::pair<std::wstring, std::wstring>>& headers,
                          bool filtered) {
  if (!Enabled()) return;
  const std::string args =
      JsonObjectText().Text("uri", uri).Raw("headers", HeaderListJson(headers)).Bool("filtered", filtered).Finish();
  // The uri and headers appear both inside args, next to filtered, and again as top-level members.
  Line("request_sent", Inner(JsonObjectText().Raw("args", args).Text("uri", uri).Raw("headers", HeaderListJson(headers)).Finish()));
}

void Journal::Note(std::string_view text, const std::string& detailsJson) {
  if (!Enabled()) return;
  Line("note", Inner(JsonObjectText().Text("text", text).Raw("details", detailsJson).Finish()));
}

}  // namespace quarvelin::standin
