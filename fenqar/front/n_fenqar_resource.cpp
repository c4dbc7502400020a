// The three text sets, language selection, placeholder replacement and the picture's name.
#include "fenqar/front/n_fenqar_resource.h"

#include "host/base/text.h"
#include "host/ui/runtime.h"
#include "host/win32/win32.h"

namespace fenqar {

namespace {

// The three tables below fill this by position, and nearly all neighbours have the same type, so a
// member added or moved here must be added or moved in each table too. The compiler would accept a
// swap, and a missing last entry would leave a null pointer.
struct TextSet {
    const char* fontname;
    const char* ok;
    const char* cancel;
    const char* warning;
    const char* tips;
    const char* workinprocessing;
    // The texts with {1} are templates: of_format puts a value in place of the braces.
    const char* fileexists;
    const char* filewriteerror;
    const char* openfileconfirm;
    const char* runexcelapperror;
    const char* cancelquestion;
    // Singular and plural are separate entries because the remaining-time text picks one by the
    // number. The Chinese tables repeat the same word in both.
    const char* hour;
    const char* hours;
    const char* minute;
    const char* minutes;
    const char* second;
    const char* seconds;
    const char* remaintimes;
    const char* saving;
};

// The spacing, the line breaks (CR LF) and the trailing blanks are part of the texts.
constexpr TextSet english{
    "Arial",
    "OK",
    "Cancel",
    "warning",
    "Tips",
    "Work in processing .....",
    "The file {1} already exists,\r\nDo you wish to overwrite it?",
    "Could not create file {1}.\r\nPlease verify that the correct path and file name!",
    "The file {1} generated success!\r\nDo you want to open it?",
    "Unable to run the microsoft excel application!",
    "Do you want to cancel generate file?",
    "Hour",
    "Hours",
    "Minute",
    "Minutes",
    "Second",
    "Seconds",
    "Remaining times: ",
    "Saving the workbook .....",
};

// Also the set used for a language code that of_setlanguage does not recognise.
constexpr TextSet simplified{
    "宋体",
    "确定",
    "取消",
    "警告",
    "提示",
    "正在生成Excel文件,请稍侯..... ",
    "文件 {1} 已经存在,是否继续? ",
    "文件路径 {1} 不能写入数据,请检查文件路径是否有效!",
    "文件已成功生成到  {1},\r\n你是否需要现在就打开这个文件?",
    "不能运行Excel程序,请检查是否已安装Microsoft Excel软件!",
    "是否取消生成Excel文件?",
    "小时",
    "小时",
    "分钟",
    "分钟",
    "秒",
    "秒",
    "大约还需要",
    "正在保存Excel文件,请稍侯..... ",
};

constexpr TextSet traditional{
    "細明體",
    "確認",
    "取消",
    "警告",
    "提示",
    "正在生成Excel文件,請稍侯..... ",
    "文件 {1} 已經存在,是否繼續? ",
    "文件路徑{1} 不能寫入數據,請檢查文件路徑是否有效!",
    "文件已成功生成到{1},\r\n你是否需要現在就打開這個文件?",
    "不能運行Excel程序,請檢查是否已安裝Microsoft Excel軟件!",
    "是否取消生成Excel文件?",
    "小時",
    "小時",
    "分鐘",
    "分鐘",
    "秒",
    "秒",
    "大約還需要: ",
    "正在保存Excel文件,請稍侯..... ",
};

} // namespace

// Sets only the picture name; the texts are filled by of_setlanguage.
n_fenqar_resource::n_fenqar_resource() {
    host::ui::Environment env;
    host::ui::GetEnvironment(env);
    picfilename = picture_file_for(env.PBMajorRevision, env.PBMinorRevision);
}

// Compares versions as whole tenths: 11.5 gives 115 and the PNG, while 11.0 gives 110 and the BMP.
// Since other minors are dropped, 11.6 also gives 110.
std::string n_fenqar_resource::picture_file_for(int major, int minor) {
    // Only a minor revision of 5 counts: 12.6 is read as 12.
    const int tenths = major * 10 + (minor == 5 ? 5 : 0);
    return tenths >= 115 ? "Res\\fenqar_File.png" : "Res\\fenqar_File.bmp";
}

long n_fenqar_resource::getsystemdefaultlcid() {
    using F = decltype(win32::GetSystemDefaultLCID);
    // The entry point is looked up once, on the first call, and kept; a lookup that failed is kept
    // as well, and the answer is then 0.
    static F* const entry = win32::system_function<F>("GetSystemDefaultLCID");
    return entry != nullptr ? static_cast<long>(entry()) : 0;
}

// Codes are compared after trimming and upper-casing, so " big5 " selects BIG5. Only an empty code
// consults the system locale.
void n_fenqar_resource::of_setlanguage(std::string_view as_language) {
    language = host::base::upper_ascii(host::base::trim(as_language, host::base::spaces));
    if (language.empty()) {
        const long lcid = getsystemdefaultlcid();
        if (lcid == lang_chinese_simplified)
            language = "CN";
        else if (lcid == lang_chinese_traditional || lcid == lang_chinese)
            language = "BIG5";
        else
            language = "EN";
    }
    // Anything but EN and BIG5 falls through to simplified Chinese: "FR" keeps language as "FR"
    // but shows the Chinese texts.
    const TextSet& t = language == "EN" ? english : language == "BIG5" ? traditional : simplified;
    // Each text is reassigned, so a second call leaves nothing of the previous language behind.
    fontname = t.fontname;
    ok = t.ok;
    cancel = t.cancel;
    warning = t.warning;
    tips = t.tips;
    workinprocessing = t.workinprocessing;
    fileexists = t.fileexists;
    filewriteerror = t.filewriteerror;
    openfileconfirm = t.openfileconfirm;
    runexcelapperror = t.runexcelapperror;
    cancelquestion = t.cancelquestion;
    hour = t.hour;
    hours = t.hours;
    minute = t.minute;
    minutes = t.minutes;
    second = t.second;
    seconds = t.seconds;
    remaintimes = t.remaintimes;
    saving = t.saving;
}

// Replaces the first pair of braces, whatever stands between them, and leaves later ones alone:
// "File {1} of {2}" with "a.xls" gives "File a.xls of {2}". The inserted value is not searched, so
// braces in a file name survive. Without a complete pair the text comes back unchanged.
std::string n_fenqar_resource::of_format(std::string_view as_str, std::string_view as_parm) {
    const size_t open = as_str.find('{');
    if (open == std::string_view::npos) return std::string(as_str);
    const size_t close = as_str.find('}', open + 1);
    if (close == std::string_view::npos) return std::string(as_str);
    std::string out(as_str.substr(0, open));
    out += as_parm;
    out += as_str.substr(close + 1);
    return out;
}

} // namespace fenqar
