#include "net/script_host.h"

#include <duktape.h>

#include "core/encoding.h"
#include "net/utf16.h"

namespace bw::net {

namespace {

constexpr size_t kMaxRunArguments = 7;

// Engine strings hold non-BMP characters built from surrogate pairs as two three-byte sequences.
std::string StackText(duk_context* ctx, duk_idx_t index) {
  if (duk_is_undefined(ctx, index) || duk_is_null(ctx, index)) return {};
  duk_size_t length = 0;
  const char* text = duk_safe_to_lstring(ctx, index, &length);
  return CesuToUtf8(std::string_view(text, length));
}

void PushText(duk_context* ctx, std::string_view text) {
  std::string valid = core::Utf8ToText(text);  // the engine expects well-formed input
  duk_push_lstring(ctx, valid.data(), valid.size());
}

}  // namespace

ScriptHost::ScriptHost() { context_ = duk_create_heap_default(); }

ScriptHost::~ScriptHost() {
  if (context_) duk_destroy_heap(context_);
}

bool ScriptHost::Ready() {
  if (!context_) {
    last_error_ = "script engine unavailable";
    return false;
  }
  if (language_ != "JScript") {
    last_error_ = "language not supported: " + language_;
    return false;
  }
  last_error_.clear();
  return true;
}

std::string ScriptHost::TakeError() {
  // The error object is on the top of the stack; its stack trace is the most telling text.
  std::string text;
  if (duk_is_error(context_, -1)) {
    duk_get_prop_string(context_, -1, "message");
    text = StackText(context_, -1);
    duk_pop(context_);
    duk_get_prop_string(context_, -1, "name");
    std::string name = StackText(context_, -1);
    duk_pop(context_);
    if (!name.empty()) text = name + ": " + text;
  } else {
    text = StackText(context_, -1);
  }
  return text.empty() ? "script error" : text;
}

bool ScriptHost::ExecuteStatement(std::string_view code) {
  if (!Ready()) return false;
  std::string source = core::Utf8ToText(code);
  bool ok = duk_peval_lstring(context_, source.data(), source.size()) == 0;
  if (!ok) last_error_ = TakeError();
  duk_pop(context_);
  return ok;
}

std::string ScriptHost::Eval(std::string_view expression) {
  if (!Ready()) return {};
  // As the language's own eval: the value of the last statement.
  std::string source = core::Utf8ToText(expression);
  std::string result;
  if (duk_peval_lstring(context_, source.data(), source.size()) == 0) {
    result = StackText(context_, -1);
  } else {
    last_error_ = TakeError();
  }
  duk_pop(context_);
  return result;
}

std::string ScriptHost::Run(std::string_view name, const std::vector<std::string>& args) {
  if (!Ready()) return {};
  if (args.size() > kMaxRunArguments) {
    last_error_ = "too many arguments";
    return {};
  }
  std::string result;
  duk_push_global_object(context_);
  std::string key(name);
  duk_get_prop_lstring(context_, -1, key.data(), key.size());
  if (!duk_is_callable(context_, -1)) {
    last_error_ = "no function named " + key;
    duk_pop_2(context_);
    return {};
  }
  for (const std::string& arg : args) PushText(context_, arg);
  if (duk_pcall(context_, static_cast<duk_idx_t>(args.size())) == DUK_EXEC_SUCCESS) {
    result = StackText(context_, -1);
  } else {
    last_error_ = TakeError();
  }
  duk_pop_2(context_);
  return result;
}

void ScriptHost::Reset() {
  if (context_) duk_destroy_heap(context_);
  context_ = duk_create_heap_default();
  last_error_.clear();
}

std::string ScriptHost::Language(int selector) {
  if (selector == 0) language_ = "JScript";
  if (selector == 1) language_ = "vbs";
  return language_;
}

long ScriptHost::Timeout(long milliseconds) {
  timeout_ = milliseconds;
  return timeout_;
}

}  // namespace bw::net
