// Exception classes of our toolkit stand-in. Every failure in the core is one of these; the
// window shows Message() in its error box and the command-line tool prints it.
#pragma once

#include <exception>
#include <string>

namespace qv {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }

private:
    std::string message_;
};

#define QV_DECLARE_EXCEPTION(Name, Base)                                                     \
    class Name : public Base {                                                               \
    public:                                                                                  \
        using Base::Base;                                                                    \
    };

QV_DECLARE_EXCEPTION(EOutOfResources, Exception)
QV_DECLARE_EXCEPTION(EOutOfMemory, Exception)
QV_DECLARE_EXCEPTION(EConvertError, Exception)
QV_DECLARE_EXCEPTION(EAssertionFailed, Exception)
QV_DECLARE_EXCEPTION(EStreamError, Exception)
QV_DECLARE_EXCEPTION(EReadError, EStreamError)
QV_DECLARE_EXCEPTION(EWriteError, EStreamError)
QV_DECLARE_EXCEPTION(EFOpenError, EStreamError)
QV_DECLARE_EXCEPTION(EFCreateError, EStreamError)

// Message texts of the toolkit, spelled as the system shows them.
inline constexpr const char* kReadErrorText = "ストリームからの読み込みエラー";
inline constexpr const char* kWriteErrorText = "ストリームへの書き込みエラー";
inline constexpr const char* kOutOfMemoryText = "メモリが不足しています";

// "ファイル <full path> を開けません。<system reason>"
std::string FileOpenErrorText(const std::string& fullPath, const std::string& reason);
// "ファイル <full path> を作成できません。<system reason>"
std::string FileCreateErrorText(const std::string& fullPath, const std::string& reason);
// "<source class> を <target class> に代入できません"
std::string AssignErrorText(const std::string& sourceClass, const std::string& targetClass);

// Internal-consistency check: raises EAssertionFailed with the text when the condition fails.
inline void Assert(bool condition, const char* text) {
    if (!condition) throw EAssertionFailed(text);
}

}  // namespace qv
