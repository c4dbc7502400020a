// The pictures and graphs of the bundled examples take the same size in an .xls as in an
// .xlsx: the .xls, opened by LibreOffice and saved as .xlsx, holds drawings of the extents
// the .xlsx gives them.
#include "tests/e2e/e2e_fixture.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fenqar {
namespace {

using namespace fenqar::test;
namespace fs = std::filesystem;

// The sizes (points) of a sheet's pictures, by their anchor cells.
std::vector<std::pair<std::string, std::vector<double>>> sizes(const nlohmann::json& sheet) {
    std::vector<std::pair<std::string, std::vector<double>>> out;
    for (const auto& p : sheet["pictures"])
        out.emplace_back(p["cell"], p.contains("size") ? p["size"].get<std::vector<double>>()
                                                       : std::vector<double>{});
    std::sort(out.begin(), out.end());
    return out;
}

class Pictures : public E2e {};

TEST_F(Pictures, KeepTheirSizeInBothFormats) {
    if (run({"soffice", "--version"}).exit_code == -1)
        GTEST_SKIP() << "LibreOffice (soffice) is needed to read the .xls drawings back; "
                        "scripts/setup installs it";
    const std::vector<std::vector<std::string>> reports = {
        {"{examples}/d_sales_summary_graph.srd", "--arg", "2024"},
        {"{examples}/d_sales_graph.srd", "--arg", "2024"},
        {"{examples}/d_employee_card.srd"},
    };
    TempDir converted;
    std::vector<std::string> convert = {
        "soffice",      "-env:UserInstallation=file://" + (converted / "profile").string(),
        "--headless",   "--norestore",
        "--convert-to", "xlsx",
        "--outdir",     (converted / "out").string()};
    std::vector<std::pair<fs::path, fs::path>> pairs; // .xlsx written, .xls written
    for (const auto& report : reports) {
        const std::string stem = fs::path(report[0]).stem().string();
        std::pair<fs::path, fs::path> files = {written_path(stem + ".xlsx"),
                                               written_path(stem + ".xls")};
        for (const fs::path& file : {files.first, files.second}) {
            fs::remove(file);
            std::vector<std::string> args = {"--db", "{db}"};
            args.insert(args.end(), report.begin(), report.end());
            args.insert(args.end(), {"-o", file.string()});
            RunResult r = export_with(args);
            ASSERT_EQ(r.exit_code, 0) << file << "\n" << r.err;
        }
        convert.push_back(files.second.string());
        pairs.push_back(files);
    }
    RunResult r = run(convert);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const auto& [xlsx, xls] : pairs) {
        SCOPED_TRACE(xls.filename().string());
        const fs::path reread = converted / "out" / (xls.stem().string() + ".xlsx");
        ASSERT_TRUE(fs::exists(reread)) << r.err;
        const auto want = sizes(read_workbook(xlsx)["sheets"][0]);
        const auto got = sizes(read_workbook(reread)["sheets"][0]);
        ASSERT_FALSE(want.empty());
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].first, want[i].first);
            ASSERT_EQ(got[i].second.size(), 2u) << got[i].first;
            // Two pixels are a point and a half.
            EXPECT_NEAR(got[i].second[0], want[i].second[0], 1.5) << want[i].first;
            EXPECT_NEAR(got[i].second[1], want[i].second[1], 1.5) << want[i].first;
        }
    }
}

} // namespace
} // namespace fenqar
