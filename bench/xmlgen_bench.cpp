// Building a 10,000-element XML document: the XML builder (XGBufCatNode with XLT_TYPE_U32
// values and once-escaped XLT_TYPE_ASTRING values) against the same text made with
// std::string appends, std::to_chars and a hand-written escape.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "pyxcfl/xmlgen.h"

namespace {

constexpr u32 kElements = 10000;
// What a log entry starts its document with.
constexpr u32 kStartCapacity = 2048;

struct Entry {
  u32 number;
  std::string text;
};

// Every other element a number, the others texts of the kind log entries carry, some with
// characters that must be escaped.
const std::vector<Entry>& Entries() {
  static const std::vector<Entry> entries = [] {
    const char* texts[] = {
        "Service started",
        "Fan 2 speed < threshold & rising",
        "User \"admin\" logged in",
        "Temperature probe 'CPU1' reads > 85 C",
        "Disk array rebuilt",
        "Power supply 1 redundancy lost",
    };
    std::vector<Entry> list;
    u32 seed = 12345;
    for (u32 i = 0; i < kElements; ++i) {
      seed = seed * 1103515245u + 12345u;
      list.push_back({seed, texts[i % (sizeof texts / sizeof texts[0])]});
    }
    return list;
  }();
  return entries;
}

// The document as a handle; the caller frees it.
XGBuf BuildWithLibrary() {
  const XGValueFormat escapeOnce{0, 1};
  XGBuf doc = XGBufAlloc(kStartCapacity, TRUE);
  XGBufCatBeginNode(doc, "Log", nullptr);
  const std::vector<Entry>& entries = Entries();
  for (u32 i = 0; i < kElements; ++i) {
    const Entry& e = entries[i];
    if (i % 2 == 0) {
      XGBufCatNode(doc, "Number", nullptr, &e.number, sizeof e.number, XLT_TYPE_U32, nullptr);
    } else {
      XGBufCatNode(doc, "Text", nullptr, e.text.c_str(), 0, XLT_TYPE_ASTRING, &escapeOnce);
    }
  }
  XGBufCatEndNode(doc, "Log");
  return doc;
}

// The usual hand-written escape: runs of plain text appended whole, each special character
// as its entity.
void AppendEscaped(std::string& out, std::string_view text) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string_view entity;
    switch (text[i]) {
      case '"': entity = "&quot;"; break;
      case '&': entity = "&amp;"; break;
      case '\'': entity = "&apos;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      default: continue;
    }
    out.append(text.substr(run, i - run));
    out.append(entity);
    run = i + 1;
  }
  out.append(text.substr(run));
}

std::string BuildWithStdString() {
  std::string doc;
  doc.reserve(kStartCapacity);
  doc += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  doc += "<Log>";
  const std::vector<Entry>& entries = Entries();
  for (u32 i = 0; i < kElements; ++i) {
    const Entry& e = entries[i];
    if (i % 2 == 0) {
      char digits[16];
      const auto end = std::to_chars(digits, digits + sizeof digits, e.number).ptr;
      doc += "<Number>";
      doc.append(digits, end);
      doc += "</Number>";
    } else {
      doc += "<Text>";
      AppendEscaped(doc, e.text);
      doc += "</Text>";
    }
  }
  doc += "</Log>";
  return doc;
}

bool SameText() {
  static const bool same = [] {
    XGBuf doc = BuildWithLibrary();
    const bool equal = doc->pStr != nullptr &&
                       std::string(reinterpret_cast<const char*>(doc->pStr), doc->strLen) ==
                           BuildWithStdString();
    XGBufFree(doc, FALSE);
    return equal;
  }();
  return same;
}

void BM_Xml10kElements_Library(benchmark::State& state) {
  if (!SameText()) state.SkipWithError("the two documents differ");
  for (auto _ : state) {
    XGBuf doc = BuildWithLibrary();
    benchmark::DoNotOptimize(doc->pStr);
    XGBufFree(doc, FALSE);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kElements);
}
BENCHMARK(BM_Xml10kElements_Library)->Unit(benchmark::kMicrosecond);

void BM_Xml10kElements_StdString(benchmark::State& state) {
  if (!SameText()) state.SkipWithError("the two documents differ");
  for (auto _ : state) {
    std::string doc = BuildWithStdString();
    benchmark::DoNotOptimize(doc.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kElements);
}
BENCHMARK(BM_Xml10kElements_StdString)->Unit(benchmark::kMicrosecond);

}  // namespace
