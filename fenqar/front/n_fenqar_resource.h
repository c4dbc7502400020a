// The message texts of the front end in one of three languages, the progress window's font face
// and the progress picture's file name.
#pragma once

#include <string>
#include <string_view>

namespace fenqar {

class n_fenqar_resource {
public:
    static constexpr long lang_chinese_simplified = 2052;
    static constexpr long lang_chinese_traditional = 1028;
    static constexpr long lang_chinese = 3076;

    // Sets picfilename by the runtime's version; every text stays empty until of_setlanguage.
    n_fenqar_resource();

    // "EN" English, "BIG5" Traditional Chinese, any other code Simplified Chinese; a code blank
    // after trimming lets the system's default locale decide.
    void of_setlanguage(std::string_view as_language);
    // as_str with its first "{...}" replaced by as_parm.
    static std::string of_format(std::string_view as_str, std::string_view as_parm);
    // kernel32's GetSystemDefaultLCID, bound by name.
    static long getsystemdefaultlcid();
    // "Res\fenqar_File.png" from runtime 11.5 on, else "Res\fenqar_File.bmp".
    static std::string picture_file_for(int major, int minor);

    std::string language;
    std::string fontname;
    std::string picfilename;
    std::string ok;
    std::string cancel;
    std::string warning;
    std::string tips;
    std::string workinprocessing;
    std::string fileexists;
    std::string filewriteerror;
    std::string openfileconfirm;
    std::string runexcelapperror;
    std::string cancelquestion;
    std::string hour;
    std::string hours;
    std::string minute;
    std::string minutes;
    std::string second;
    std::string seconds;
    std::string remaintimes;
    std::string saving; // the progress window's text while the workbook is saved
};

} // namespace fenqar
