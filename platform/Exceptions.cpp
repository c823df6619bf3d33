#include "platform/Exceptions.h"

namespace qv {

std::string FileOpenErrorText(const std::string& fullPath, const std::string& reason) {
    return "ファイル " + fullPath + " を開けません。" + reason;
}

std::string FileCreateErrorText(const std::string& fullPath, const std::string& reason) {
    return "ファイル " + fullPath + " を作成できません。" + reason;
}

std::string AssignErrorText(const std::string& sourceClass, const std::string& targetClass) {
    return sourceClass + " を " + targetClass + " に代入できません";
}

}  // namespace qv
