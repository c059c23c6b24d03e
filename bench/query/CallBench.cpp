// What one late-bound call costs at least: calls of the shapes a balance query makes, through the
// call boundary, on an object whose members do nothing. This is the part of the query path that
// no work of the request object can remove, times the number of calls the query makes.
//
//   kelvaro_bench_call [--calls N]
//
// Prints one line per shape: nanoseconds per call (median of 11 rounds of N calls).
// Under callgrind, `--toggle-collect='*Shape*'` counts the instructions of one shape alone.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "bench/common/SideBySide.h"
#include "platform/automation/AutomationObject.h"
#include "platform/automation/CallBoundary.h"
#include "platform/automation/MemberIndex.h"
#include "text/Text.h"

namespace kelvaro {
namespace {

using platform::Arguments;
using platform::Member;
using platform::MemberKind;
using platform::ValueKind;
using platform::Variant;

// Members shaped as the request object's and the charset stream's, each doing nothing.
class Idle final : public platform::AutomationObject {
 public:
  std::span<const Member> Members() const override {
    using K = ValueKind;
    static const std::vector<Member> members = {
        {"Open", MemberKind::Method, {{K::String}, {K::String}, {K::Variant, true}}, K::Void},
        {"SetRequestHeader", MemberKind::Method, {{K::String}, {K::String}}, K::Void},
        {"Send", MemberKind::Method, {{K::Variant, true}}, K::Void},
        {"ResponseBody", MemberKind::PropertyGet, {}, K::Variant},
        {"Type", MemberKind::PropertyPut, {{K::Int32}}, K::Void},
        {"Charset", MemberKind::PropertyPut, {{K::String}}, K::Void},
        {"ReadText", MemberKind::Method, {{K::Int32, true}}, K::String},
    };
    return members;
  }
  const platform::MemberIndex* Index() const override {
    static const platform::MemberIndex index(Members());
    return &index;
  }
  Variant Invoke(const Member& member, const Arguments&) override {
    return member.result == ValueKind::String ? Variant(std::u16string()) : Variant();
  }
};

// One function per shape, kept out of line so that callgrind can count each alone.
[[gnu::noinline]] void ShapeNoArguments(const platform::ObjectRef& object) {
  platform::CallMethod(object, "Send");
}
[[gnu::noinline]] void ShapeTwoTexts(const platform::ObjectRef& object, const Text& name,
                                     const Text& value) {
  platform::CallMethod(object, "SetRequestHeader", {name, value});
}
[[gnu::noinline]] void ShapeTwoTextsAndFlag(const platform::ObjectRef& object, const Text& verb,
                                            const Text& url) {
  platform::CallMethod(object, "Open", {verb, url, false});
}
[[gnu::noinline]] void ShapeGetVariant(const platform::ObjectRef& object) {
  platform::GetVariant(object, "ResponseBody");
}
[[gnu::noinline]] void ShapePutInt(const platform::ObjectRef& object) {
  platform::PutProperty(object, "Type", std::int32_t{2});
}
[[gnu::noinline]] void ShapePutText(const platform::ObjectRef& object, const Text& charset) {
  platform::PutProperty(object, "Charset", charset);
}
[[gnu::noinline]] Text ShapeTextResult(const platform::ObjectRef& object) {
  return platform::CallText(object, "ReadText");
}

// The benchmark, in the project's namespace; main() below only hands over to it.
int Main(int argc, char** argv) {
  int calls = 20000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--calls") == 0 && i + 1 < argc) {
      calls = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: kelvaro_bench_call [--calls N]\n");
      return 2;
    }
  }
  const platform::ObjectRef object(std::make_shared<Idle>());
  const Text name("Accept-Language");
  const Text value("zh-cn");
  const Text verb("GET");
  const Text url("http://lookup.example/api/baseInfo?mobile=13800138000&format=json");
  const Text charset("UTF-8");

  struct Shape {
    const char* what;
    std::function<void()> call;
  };
  const Shape shapes[] = {
      {"method, no arguments (Send)", [&] { ShapeNoArguments(object); }},
      {"method, two texts (SetRequestHeader)", [&] { ShapeTwoTexts(object, name, value); }},
      {"method, two texts and a flag (Open)", [&] { ShapeTwoTextsAndFlag(object, verb, url); }},
      {"property read, Variant (ResponseBody)", [&] { ShapeGetVariant(object); }},
      {"property write, number (Type)", [&] { ShapePutInt(object); }},
      {"property write, text (Charset)", [&] { ShapePutText(object, charset); }},
      {"method, text result (ReadText)", [&] { ShapeTextResult(object); }},
  };
  for (const Shape& shape : shapes) {
    constexpr int kRounds = 11;
    std::vector<double> samples;
    samples.reserve(kRounds);
    for (int round = 0; round < kRounds; ++round) {
      samples.push_back(bench::SecondsFor([&] {
                          for (int i = 0; i < calls; ++i) shape.call();
                        }) *
                        1e9 / calls);
    }
    if (platform::LastCallOutcome() != platform::CallOutcome::Success) {
      std::fprintf(stderr, "kelvaro_bench_call: %s failed\n", shape.what);
      return 1;
    }
    std::printf("%-40s %8.1f ns per call\n", shape.what, bench::Median(std::move(samples)));
  }
  return 0;
}

}  // namespace
}  // namespace kelvaro

int main(int argc, char** argv) {
  return kelvaro::Main(argc, argv);
}
