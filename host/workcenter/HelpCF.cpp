/*
 * Shows help text in a read-only window. With no program and no topic, it shows the shell's own
 * key list. Otherwise it shows a text file chosen by program prefix and topic. Both names must
 * pass PlainName before any path is built, and Esc closes the window.
 */
#include "HelpCF.h"

#include <fstream>
#include <sstream>

#include "platform/component/ClassBuilder.h"
#include "platform/os/Paths.h"
#include "platform/text/Format.h"
#include "platform/text/Strings.h"
#include "platform/ui/Input.h"
#include "platform/ui/Label.h"
#include "platform/ui/Memo.h"
#include "res/HelpCF.h"
#include "runtime/VeltraneINI.h"

namespace tv {

namespace {

// A name that stays inside the help folder: letters, digits, "-" and "_" only.
bool PlainName(const std::string& s) {
    // Empty names and names over 40 characters are refused. Because '.', '/' and '\' are not
    // allowed, a name can neither climb out of the help folder nor change the file's extension.
    if (s.empty() || s.size() > 40) return false;
    for (unsigned char c : s)
        if (!std::isalnum(c) && c != '-' && c != '_') return false;
    return true;
}

}  // namespace

const TClassInfo& TfrmHelp::StaticClass() {
    static const TClassInfo info = ClassBuilder<TfrmHelp>("TfrmHelp", &TShellForm::StaticClass())
                                       .Creatable()
                                       .Resource(res::HelpCF)
                                       .Field("lblTopic", &TfrmHelp::lblTopic)
                                       .Field("mmHelp", &TfrmHelp::mmHelp)
                                       .Method("FormKeyDown", &TfrmHelp::FormKeyDown)
                                       .Build();
    return info;
}

void TfrmHelp::ShowTopic(const std::string& prefix, const std::string& topic) {
    std::string text;
    if (prefix.empty() && topic.empty()) {
        lblTopic->SetCaption(LangText("sShellTopic", Gb("工作中心")));
        text = LangText("sShell", Gb("工作中心: Enter 或 Ctrl+O 打开选中的作业，F5 重新读取，Ctrl+M 消息中心，"
                                     "Ctrl+L 注销，Ctrl+Q 退出。"));
    } else {
        // The caption is set even when the names are refused, so the user still sees which program
        // and topic were asked for.
        lblTopic->SetCaption(Format(LangText("sTopic", Gb("作业 %s，主题 %s")), {prefix, topic}));
        // Program and topic come from a module: only plain names reach the file system.
        if (PlainName(prefix) && PlainName(topic)) {
            const TVeltraneIniC ini;
            // Binary mode keeps the file's bytes as written. If the file is missing, the stream
            // stays unopened, the copy yields nothing, and the fallback text below is used.
            std::ifstream in(NativePath(ini.ClientPath + "Help\\" + prefix + "\\" + topic + ".txt"), std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            text = s.str();
        }
        // This also covers the case where only one of prefix and topic is empty: PlainName refuses
        // the empty one, so no file is read and this note is shown.
        if (text.empty())
            text = LangText("sNoText", Gb("此主题尚无说明文字。说明文字读自客户端目录下的 Help/<作业>/<主题>.txt。"));
    }
    mmHelp->Lines()->SetText(text);
    SetActiveControl(mmHelp);
}

void TfrmHelp::FormKeyDown(TObject*, Word& key, TShiftState) {
    if (key == VK_ESCAPE) {
        key = 0;
        Close();
    }
}

}  // namespace tv
