// A stand-in request object for tests: it publishes the request object's members with their
// documented parameter kinds, records every call it receives in a readable form, and answers reads
// as scripted.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/Automation.h"

namespace kelvaro::testing {

class RecordingRequest final : public platform::AutomationObject {
 public:
  RecordingRequest() = default;
  RecordingRequest(const RecordingRequest&) = delete;
  RecordingRequest& operator=(const RecordingRequest&) = delete;
  ~RecordingRequest() override;

  std::span<const platform::Member> Members() const override;
  platform::Variant Invoke(const platform::Member& member,
                           const platform::Arguments& arguments) override;

  // Calls as "Name(arg,arg)" for methods, "get Name(index)" and "put Name(index,value)" for
  // properties. Strings appear as UTF-8, numbers in decimal with their kind ("i:0", "d:1.5"),
  // booleans as true/false, byte arrays as "bytes[n]", an omitted argument as "-".
  const std::vector<std::string>& calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }

  // What reading a property or calling a method of that name returns (Empty when not scripted).
  void Script(const std::string& member, platform::Variant result) {
    scripted_[member] = std::move(result);
  }
  // Makes every call of that member raise the error number given.
  void Fail(const std::string& member, std::int32_t code) { failing_[member] = code; }

  // Told of each call as calls() records it, and of the object's end ("released").
  void Observe(std::function<void(const std::string& event)> observer) {
    observer_ = std::move(observer);
  }

  // A fresh object and a reference holding it. On Windows the reference is to a COM object made
  // by ProgID, as the request object is (COM must be initialised on the calling thread).
  static std::pair<std::shared_ptr<RecordingRequest>, platform::ObjectRef> Make();

  // The recording object behind a reference (directly, or behind its COM object on Windows), or
  // nullptr when the reference holds another object.
  static RecordingRequest* Behind(const platform::ObjectRef& reference);

 private:
  std::vector<std::string> calls_;
  std::map<std::string, platform::Variant> scripted_;
  std::map<std::string, std::int32_t> failing_;
  std::function<void(const std::string&)> observer_;
};

// Describes one value as RecordingRequest::calls() does.
std::string Describe(const platform::Variant& value);

}  // namespace kelvaro::testing
