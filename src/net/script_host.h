// An embedded ECMAScript engine (Duktape) for the few scripts of our own that the network layer runs: the
// random identifier and the request signature of the cloud-drive exchange. It never evaluates text that
// came from outside. Text in and out is UTF-8. Nothing here throws; failures give empty results and leave
// their reason in LastErrorText.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct duk_hthread;

namespace bw::net {

class ScriptHost {
 public:
  ScriptHost();
  ~ScriptHost();
  ScriptHost(const ScriptHost&) = delete;
  ScriptHost& operator=(const ScriptHost&) = delete;

  // Runs script text in the global scope (function definitions stay for later calls). True when it ran
  // without an error.
  bool ExecuteStatement(std::string_view code);
  // Value of one expression as text (undefined and null give empty text).
  std::string Eval(std::string_view expression);
  // Calls the global function `name` with up to seven text arguments and returns its value as text; empty
  // when there is no such function or it fails.
  std::string Run(std::string_view name, const std::vector<std::string>& args = {});
  // Like ExecuteStatement, for callers that do not look at the outcome.
  void AddCode(std::string_view code) { ExecuteStatement(code); }
  // Discards every definition: a fresh engine.
  void Reset();
  // Why the last call failed; empty after a call that succeeded.
  std::string LastErrorText() const { return last_error_; }

  // 0 (or omitted) selects "JScript", 1 "vbs", anything else keeps the current language. Returns the
  // language now set. Only JScript runs; under "vbs" every call fails with a message.
  std::string Language(int selector = 0);
  // Stores the script time limit in milliseconds (−1 = none) and returns it. The engine build offers no
  // way to interrupt a running script, so the value is kept for callers but not enforced; only our own
  // short scripts run here.
  long Timeout(long milliseconds = -1);

 private:
  bool Ready();
  std::string TakeError();

  duk_hthread* context_ = nullptr;
  std::string language_ = "JScript";
  std::string last_error_;
  long timeout_ = 10000;
};

}  // namespace bw::net
