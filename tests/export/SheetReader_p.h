/*
 * Reads a workbook by running the dump script under python3 and parsing its tab-separated output
 * one line at a time. A "sheet" line with 4 fields fills the name and size. A "cell" line with 13
 * fields becomes a SheetCell keyed by row and column. Lines of any other shape are skipped. ok
 * follows the script's exit status.
 */
#pragma once
// Reads a written workbook back through a real reader (xlrd for .xls, openpyxl for .xlsx) by
// way of xls_dump.py, cell by cell with types, formats and fonts.
//
//   SheetDump d = ReadSheet("/tmp/a.xls", "0-3");
//   EXPECT_EQ(d.At(1, 0).text, "Y");

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tv::test {

struct SheetCell {
    std::string type;  // text, number, other
    std::string text;
    double number = 0;
    std::string format;
    std::string font;
    double size = 0;
    bool bold = false, italic = false, struck = false;
    int underline = 0;
    std::string colour;  // RRGGBB or auto
};

struct SheetDump {
    bool ok = false;
    std::string error;
    std::string name;
    int rows = 0, cols = 0;
    std::map<std::pair<int, int>, SheetCell> cells;
    // Missing positions return a shared static cell of type "empty", so looking a cell up never
    // adds it to the map.
    const SheetCell& At(int row, int col) const {
        static const SheetCell empty = [] {
            SheetCell c;
            c.type = "empty";
            return c;
        }();
        auto it = cells.find({row, col});
        return it == cells.end() ? empty : it->second;
    }
};

// A backslash before t, n or r gives tab, newline or carriage return. Before any other character
// it is dropped and that character kept, so "\\\\" becomes "\\". A backslash at the very end stays
// as it is.
inline std::string Unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

inline SheetDump ReadSheet(const std::string& path, const std::string& rows = {}) {
    SheetDump d;
    const std::string cmd =
        "/usr/bin/python3 '" TV_SOURCE_DIR "/tests/export/xls_dump.py' '" + path + "' '" + rows + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return d;
    std::string out;
    char buf[65536];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = pclose(p);
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::size_t start = 0;
        for (;;) {
            const std::size_t tab = line.find('\t', start);
            f.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        // f always holds at least one field, because the split pushes before it checks for the
        // end, so f[0] is valid even on an empty line.
        if (f[0] == "sheet" && f.size() == 4) {
            d.name = Unescape(f[1]);
            d.rows = std::stoi(f[2]);
            d.cols = std::stoi(f[3]);
        } else if (f[0] == "cell" && f.size() == 13) {
            SheetCell c;
            c.type = f[3];
            c.text = Unescape(f[4]);
            // A number cell's value comes from the same field as its text.
            if (c.type == "number") c.number = std::stod(f[4]);
            c.format = Unescape(f[5]);
            c.font = Unescape(f[6]);
            c.size = std::stod(f[7]);
            c.bold = f[8] == "1";
            c.italic = f[9] == "1";
            c.underline = std::stoi(f[10]);
            c.struck = f[11] == "1";
            c.colour = f[12];
            // The same row and column appearing twice keeps the last cell.
            d.cells[{std::stoi(f[1]), std::stoi(f[2])}] = c;
        }
    }
    d.ok = status == 0;
    // On failure only the first 2000 characters of the output are kept.
    if (!d.ok) d.error = out.substr(0, 2000);
    return d;
}

}  // namespace tv::test
