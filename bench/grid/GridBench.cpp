// 200,000 records of 20 fields (5 texts, 5 integers, 5 floats, 5 dates as "YYYYMMDD") shown by
// the document grid over a client data set and, in the same run, by a QTableView over a
// QSqlQueryModel of the same rows in SQLite (every row fetched), both offscreen, same size,
// font, row height and column widths:
//   first paint  attach the data (grid: data source; SQL: query and fetch all) and paint
//   full scroll  paint every page from the top to the bottom
//   sort         click the title of the NAME column (grid: index on the field; SQL: the query
//                again with ORDER BY, every row fetched) and paint the first page
//   memory       heap the grid adds on top of its loaded data set
// Prints thread CPU time of each, the ratios (grid / SQL) and the grid's memory as a share of
// the data set's (the grid's widgets, model and caches, measured after the full scroll; the
// window's backing store is the form's). Targets: first paint and full scroll no slower than the SQL view, sort within
// 1.5x, grid memory under 10% of the data set's.

#include <malloc.h>
#include <time.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "controls/FDBGrid.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacket.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/SendInput.h"

namespace {

constexpr int kRows = 200000;
constexpr int kWidth = 1000, kHeight = 700;

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::size_t HeapInUse() { return mallinfo2().uordblks; }

const char* kNames[20] = {"CODE", "NAME", "DEPT", "UNIT", "REMARK", "Q1", "Q2", "Q3", "Q4", "Q5",
                          "F1",   "F2",   "F3",   "F4",   "F5",     "D1", "D2", "D3", "D4", "D5"};

struct Row {
    std::string text[5];
    int ints[5];
    double floats[5];
    std::string dates[5];
};

std::vector<Row> MakeRows() {
    std::mt19937 rng(42);
    const char* words[] = {"pump", "motor", "valve", "belt", "gear", "fan", "press", "drill", "lathe", "boiler"};
    const char* depts[] = {"D01", "D02", "D03", "D04", "D05", "D06", "D07", "D08"};
    std::vector<Row> rows(kRows);
    for (int r = 0; r < kRows; ++r) {
        Row& row = rows[static_cast<std::size_t>(r)];
        char code[16];
        std::snprintf(code, sizeof code, "EQ%07d", (r * 7919) % kRows);
        row.text[0] = code;
        row.text[1] = std::string(words[rng() % 10]) + " " + words[rng() % 10] + " " + std::to_string(rng() % 100);
        row.text[2] = depts[rng() % 8];
        row.text[3] = rng() % 2 ? "HOUR" : "KM";
        row.text[4] = std::string("check ") + words[rng() % 10] + (rng() % 3 ? " weekly" : "");
        for (int i = 0; i < 5; ++i) row.ints[i] = static_cast<int>(rng() % 100000);
        for (int i = 0; i < 5; ++i) row.floats[i] = static_cast<double>(rng() % 1000000) / 100.0;
        for (int i = 0; i < 5; ++i) {
            char d[16];
            std::snprintf(d, sizeof d, "20%02u%02u%02u", static_cast<unsigned>(rng() % 25),
                          static_cast<unsigned>(1 + rng() % 12), static_cast<unsigned>(1 + rng() % 28));
            row.dates[i] = d;
        }
    }
    return rows;
}

tv::Variant Packet(const std::vector<Row>& rows) {
    tv::TFieldDefs defs;
    const int sizes[5] = {10, 40, 6, 4, 60};
    for (int i = 0; i < 5; ++i) defs.Add(kNames[i], tv::ftString, sizes[i]);
    for (int i = 5; i < 10; ++i) defs.Add(kNames[i], tv::ftInteger);
    for (int i = 10; i < 15; ++i) defs.Add(kNames[i], tv::ftFloat);
    for (int i = 15; i < 20; ++i) defs.Add(kNames[i], tv::ftString, 8);
    tv::TPacketWriter w(defs);
    for (const Row& r : rows) {
        w.BeginRow();
        for (int i = 0; i < 5; ++i) w.Set(i, tv::Variant(r.text[i]));
        for (int i = 0; i < 5; ++i) w.Set(5 + i, tv::Variant(r.ints[i]));
        for (int i = 0; i < 5; ++i) w.Set(10 + i, tv::Variant(r.floats[i]));
        for (int i = 0; i < 5; ++i) w.Set(15 + i, tv::Variant(r.dates[i]));
        w.EndRow();
    }
    return tv::Variant::FromBytes(w.Finish());
}

void FillSqlite(QSqlDatabase& db, const std::vector<Row>& rows) {
    QString create = "CREATE TABLE t(", insert = "INSERT INTO t VALUES(";
    for (int i = 0; i < 20; ++i) {
        create += QString(i ? "," : "") + kNames[i] + (i >= 5 && i < 10 ? " INTEGER" : i >= 10 && i < 15 ? " REAL" : " TEXT");
        insert += i ? ",?" : "?";
    }
    QSqlQuery q(db);
    if (!q.exec(create + ")")) {
        std::fprintf(stderr, "sqlite: %s\n", q.lastError().text().toUtf8().constData());
        std::exit(1);
    }
    db.transaction();
    q.prepare(insert + ")");
    for (const Row& r : rows) {
        for (int i = 0; i < 5; ++i) q.bindValue(i, QString::fromLatin1(r.text[i]));
        for (int i = 0; i < 5; ++i) q.bindValue(5 + i, r.ints[i]);
        for (int i = 0; i < 5; ++i) q.bindValue(10 + i, r.floats[i]);
        for (int i = 0; i < 5; ++i) q.bindValue(15 + i, QString::fromLatin1(r.dates[i]));
        q.exec();
    }
    db.commit();
}

// Paints the whole view (titles, indicator, cells) as a window system repaint would.
QImage* gImage = nullptr;  // made before any memory is measured

void Paint(QTableView& view) { view.render(gImage); }

double FullScroll(QTableView& view) {
    const double t0 = CpuSeconds();
    QScrollBar* bar = view.verticalScrollBar();
    const int page = std::max(1, view.viewport()->height() / view.verticalHeader()->defaultSectionSize());
    int pages = 0;
    for (int top = 0; top <= bar->maximum(); top += page) {
        bar->setValue(top);
        Paint(view);
        ++pages;
    }
    const double t = CpuSeconds() - t0;
    std::printf("  (%d pages)\n", pages);
    return t;
}

void FetchAll(QSqlQueryModel& model) {
    while (model.canFetchMore()) model.fetchMore();
}

void ClickTitle(QHeaderView& header, int section) {
    const QPoint p(header.sectionViewportPosition(section) + header.sectionSize(section) / 2, header.height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, p, header.viewport()->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, p, header.viewport()->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(header.viewport(), &press);
    QApplication::sendEvent(header.viewport(), &release);
}

void Report(const char* what, double ours, double sql, double target) {
    const double ratio = ours / sql;
    std::printf("%-12s grid %8.1f ms   QSqlQueryModel %8.1f ms   ratio %.2f (target <= %.1f) %s\n", what, ours * 1e3,
                sql * 1e3, ratio, target, ratio <= target ? "ok" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    tv::RegisterFDBGrid();
    const std::vector<Row> rows = MakeRows();
    const tv::Variant packet = Packet(rows);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    gImage = &image;

    // --- the document grid over a client data set ---------------------------------------------
    const bool scroll = !(argc > 1 && std::string(argv[1]) == "--no-scroll");  // quick runs skip it

    // Qt's one-time costs (font database, glyph caches, style) are paid by a small grid first,
    // so that the memory measured below is what a grid of many records holds.
    {
        tv::TClientDataSet small("cdsWarm");
        small.SetData(Packet(std::vector<Row>(rows.begin(), rows.begin() + 50)));
        tv::TDataSource smallSource;
        smallSource.SetDataSet(&small);
        auto* f = tv::Construct<tv::TForm>(nullptr);
        auto* g = tv::Construct<tv::TFDBGrid>(f);
        g->SetParent(f);
        g->SetBounds(0, 0, kWidth, kHeight);
        g->SetDataSource(&smallSource);
        f->Show();
        QApplication::processEvents();
        Paint(*g->View());
        tv::Free(f);
        QApplication::processEvents();
    }

    tv::TClientDataSet cds("cdsBench");
    const std::size_t heap0 = HeapInUse();
    cds.SetData(packet);
    const double dataSetBytes = static_cast<double>(HeapInUse() - heap0);
    tv::TDataSource source;
    source.SetDataSet(&cds);

    // The window and its backing store are the form's; the grid's share starts with the grid.
    auto* form = tv::Construct<tv::TForm>(nullptr);
    form->SetBounds(0, 0, kWidth + 20, kHeight + 40);
    form->Show();
    QApplication::processEvents();
    const std::size_t heap1 = HeapInUse();
    auto* grid = tv::Construct<tv::TFDBGrid>(form);
    grid->SetParent(form);
    grid->SetBounds(0, 0, kWidth, kHeight);
    grid->SetTitleButtons(true);
    grid->OnTitleButtonClick = [&](tv::TObject*, std::string field) { cds.SetIndexFieldNames(field); };
    form->Show();
    QApplication::processEvents();
    QTableView& ours = *grid->View();
    const double f0 = CpuSeconds();
    grid->SetDataSource(&source);
    Paint(ours);
    const double firstOurs = CpuSeconds() - f0;
    std::printf("full scroll, grid:");
    const double scrollOurs = scroll ? FullScroll(ours) : 0;
    // Everything the grid holds once every record has been on screen.
    const double gridBytes = static_cast<double>(HeapInUse() - heap1);

    // --- the same rows in SQLite through QSqlQueryModel -------------------------------------
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench");
    db.setDatabaseName(":memory:");
    if (!db.open()) {
        std::fprintf(stderr, "cannot open SQLite: %s\n", db.lastError().text().toUtf8().constData());
        return 1;
    }
    FillSqlite(db, rows);
    QTableView sqlView;
    sqlView.setFont(ours.font());
    sqlView.resize(kWidth, kHeight);
    sqlView.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sqlView.verticalHeader()->setDefaultSectionSize(ours.verticalHeader()->defaultSectionSize());
    sqlView.verticalHeader()->setFixedWidth(ours.verticalHeader()->width());
    sqlView.horizontalHeader()->setFixedHeight(ours.horizontalHeader()->height());
    sqlView.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    sqlView.setWordWrap(false);
    sqlView.show();
    QApplication::processEvents();
    QSqlQueryModel sqlModel;
    const std::size_t heap2 = HeapInUse();
    const double s0 = CpuSeconds();
    sqlModel.setQuery(QSqlQuery("SELECT * FROM t", db));
    FetchAll(sqlModel);
    sqlView.setModel(&sqlModel);
    for (int c = 0; c < 20; ++c) sqlView.setColumnWidth(c, ours.columnWidth(c));
    Paint(sqlView);
    const double firstSql = CpuSeconds() - s0;
    const double sqlModelBytes = static_cast<double>(HeapInUse() - heap2);
    QObject::connect(sqlView.horizontalHeader(), &QHeaderView::sectionClicked, [&](int section) {
        sqlModel.setQuery(QSqlQuery(QString("SELECT * FROM t ORDER BY ") + kNames[section], db));
        FetchAll(sqlModel);
    });

    std::printf("%d records of 20 fields, %dx%d view, %d rows a page, thread CPU time\n", kRows, kWidth, kHeight,
                ours.viewport()->height() / ours.verticalHeader()->defaultSectionSize());
    Report("first paint", firstOurs, firstSql, 1.0);

    std::printf("full scroll, QSqlQueryModel:");
    const double scrollSql = scroll ? FullScroll(sqlView) : 1;
    Report("full scroll", scrollOurs, scrollSql, 1.0);

    ours.verticalScrollBar()->setValue(0);
    sqlView.verticalScrollBar()->setValue(0);
    const int name = 1;
    const double o0 = CpuSeconds();
    const QPoint title(grid->CellRect(name, 0).center().x(), grid->TitleHeight() / 2);
    tv::SendClick(*grid, tv::mbLeft, {}, title.x(), title.y());
    Paint(ours);
    const double sortOurs = CpuSeconds() - o0;
    const double q0 = CpuSeconds();
    ClickTitle(*sqlView.horizontalHeader(), name);
    Paint(sqlView);
    const double sortSql = CpuSeconds() - q0;
    const bool sortedOurs = cds.IndexFieldNames() == "NAME";
    const bool sortedSql = sqlModel.query().lastQuery().contains("ORDER BY NAME");
    if (!sortedOurs || !sortedSql) std::printf("a title click did not sort (grid %d, SQL %d)\n", sortedOurs, sortedSql);
    Report("sort", sortOurs, sortSql, 1.5);

    const double share = gridBytes / dataSetBytes;
    std::printf("memory       data set %.1f MB, grid adds %.1f KB = %.2f%% (target < 10%%) %s; QSqlQueryModel holds %.1f MB\n",
                dataSetBytes / 1048576.0, gridBytes / 1024.0, share * 100, share < 0.10 ? "ok" : "MISSED",
                sqlModelBytes / 1048576.0);
    tv::Free(form);
    return 0;
}
