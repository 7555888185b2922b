// The readers: every format found, in this process and through the reading
// process alike; damaged, encrypted and hostile files unreadable within
// their limits.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>

#include "docfiles.h"
#include "platform/extract/extract.h"
#include "platform/extract/readers.h"
#include "support/fixtures.h"

namespace ex = platform::extract;
using docfiles::Entries;

namespace {

const char kW[] = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
const char kA[] = "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";
// This binds the default namespace, so spreadsheet elements are written without a prefix, unlike
// the w:, a: and office: ones of the other formats.
const char kS[] = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
const char kR[] = "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
const char kOdf[] =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\"";

QByteArray Xml(const char* root, const char* ns, const QString& body) {
    // The root's name is used twice, for the opening and the closing tag. All three values go in
    // with one call of arg, which replaces in a single pass, so a percent sign followed by a digit
    // inside the body is left as it is.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><%1 %2>%3</%1>")
        .arg(QLatin1String(root), QLatin1String(ns), body)
        .toUtf8();
}

QByteArray OdfContent(const char* kind, const QString& body) {
    // The kind becomes the element inside office:body: "text" gives office:text, "spreadsheet"
    // gives office:spreadsheet. Callers pass only what stands inside it.
    return Xml("office:document-content", kOdf,
               QStringLiteral("<office:body><office:%1>%2</office:%1></office:body>")
                   .arg(QLatin1String(kind), body));
}

// A realistic sentence: an encoding detector needs more than a word.
const QString kSentence = QStringLiteral(
    "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。"
    "何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している。");

// The members are public because the cases build their files in plain lambdas that get the fixture
// by reference and do not belong to the class.
class ExtractFormatTest : public ::testing::Test {
public:
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QString Write(const QString& name, const QByteArray& bytes) {
        // A failed write is reported but the path is returned all the same, since ASSERT cannot be
        // used in a function that returns a value. The read that follows then fails as well.
        EXPECT_TRUE(docfiles::WriteFile(Path(name), bytes));
        return Path(name);
    }
    QString Zip(const QString& name, const Entries& entries) {
        EXPECT_TRUE(docfiles::WriteZip(Path(name), entries));
        return Path(name);
    }

    QTemporaryDir m_dir;
};

// The file is made only when its case is run, so the table can be built without touching the disk.
struct FormatCase {
    const char* name;
    std::function<QString(ExtractFormatTest&)> make;  // the file's path
    QString text;                                     // the whole text, exactly
};

// Both ways: in this process, and through the reading process and its frame.
void ExpectRead(const QString& path, const QString& text, const char* name) {
    // Reading here first separates the two sources of error: a failure in both passes points at
    // the reader, one in the isolated pass alone at the process, its limits or the frame.
    for (const bool isolated : {false, true}) {
        const ex::Text got = isolated ? ex::ExtractIsolated(path) : ex::ExtractHere(path);
        SCOPED_TRACE(std::string(name) + (isolated ? " (isolated)" : " (here)"));
        EXPECT_EQ(got.outcome, ex::Outcome::Read) << got.reason.toStdString();
        // None of these formats has pages of its own, so the whole text has to come as one entry
        // that is not marked as paged.
        EXPECT_FALSE(got.paged);
        // A wrong count leaves this function before pages[0] is touched. The isolated pass of that
        // case is then not run, but the caller goes on with the next case.
        ASSERT_EQ(got.pages.size(), 1);
        EXPECT_EQ(got.pages[0], text);
    }
}

TEST_F(ExtractFormatTest, EveryFormatIsFound) {
    const FormatCase cases[] = {
        {"docx: runs, tabs, breaks, paragraphs; no ruby reading, field code, deletion or tab stop",
         [](ExtractFormatTest& t) {
             // The w:tab inside w:tabs only defines a tab stop and adds nothing, while the one
             // inside a run becomes a tab character. The blank kept by xml:space stands before it,
             // giving "契約書 \t第一条". Of the ruby only the base 甲 is kept. The empty paragraph leaves
             // no empty line between 乙&丙 and 以上.
             return t.Zip(
                 "a.docx",
                 {{"word/document.xml",
                   Xml("w:document", kW,
                       "<w:body><w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs>"
                       "</w:pPr><w:r><w:t>契約</w:t></w:r><w:r><w:t xml:space=\"preserve\">書 "
                       "</w:t></w:r><w:r><w:tab/><w:t>第一条</w:t></w:r></w:p>"
                       "<w:p><w:r><w:ruby><w:rt><w:r><w:t>こう</w:t></w:r></w:rt><w:rubyBase><w:r>"
                       "<w:t>甲</w:t></w:r></w:rubyBase></w:ruby><w:t>は</w:t><w:br/>"
                       "<w:t>乙&amp;丙</w:t></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>"
                       "<w:del><w:r><w:delText>消した</w:delText></w:r></w:del></w:p>"
                       "<w:p/><w:p><w:r><w:t>以上</w:t></w:r></w:p></w:body>")}});
         },
         QStringLiteral("契約書 \t第一条\n甲は\n乙&丙\n以上\n")},
        {"xlsx: sheets in the workbook's order, shared and inline strings, values; no readings",
         [](ExtractFormatTest& t) {
             // The workbook names rId7 first, so sheet2.xml is read before sheet1.xml, against
             // both file number and sheetId. One target is relative and the other starts at the
             // package root; both must resolve. The runs of a shared string are joined to 東京支店 and
             // its reading is dropped. D1 gives its stored value, not its formula, and E1 asks for
             // string 9 of two, which adds no line.
             return t.Zip(
                 "a.xlsx",
                 {{"xl/workbook.xml",
                   Xml("workbook", (QByteArray(kS) + " " + kR).constData(),
                       "<sheets><sheet name=\"表\" sheetId=\"2\" r:id=\"rId7\"/>"
                       "<sheet name=\"裏\" sheetId=\"1\" r:id=\"rId3\"/></sheets>")},
                  {"xl/_rels/workbook.xml.rels",
                   Xml("Relationships",
                       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"",
                       "<Relationship Id=\"rId3\" Target=\"worksheets/sheet1.xml\"/>"
                       "<Relationship Id=\"rId7\" Target=\"/xl/worksheets/sheet2.xml\"/>")},
                  {"xl/sharedStrings.xml",
                   Xml("sst", kS,
                       "<si><t>売上</t><rPh sb=\"0\" eb=\"2\"><t>ウリアゲ</t></rPh></si>"
                       "<si><r><t>東京</t></r><r><t>支店</t></r></si>")},
                  {"xl/worksheets/sheet1.xml", Xml("worksheet", kS,
                                                   "<sheetData><row r=\"1\"><c r=\"A1\" "
                                                   "t=\"s\"><v>1</v></c></row></sheetData>")},
                  {"xl/worksheets/sheet2.xml",
                   Xml("worksheet", kS,
                       "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\">"
                       "<v>1234.5</v></c><c r=\"C1\" t=\"inlineStr\"><is><t>在庫</t></is></c>"
                       "<c r=\"D1\" t=\"str\"><f>A1</f><v>計算</v></c><c r=\"E1\" t=\"s\"><v>9</v>"
                       "</c></row></sheetData>")}});
         },
         QStringLiteral("売上\n1234.5\n在庫\n計算\n東京支店\n")},
        {"pptx: slides in the order of their numbers",
         [](ExtractFormatTest& t) {
             auto slide = [](const char* text) {
                 return Xml("p:sld",
                            (QByteArray("xmlns:p=\"http://schemas.openxmlformats.org/"
                                        "presentationml/2006/main\" ") +
                             kA)
                                .constData(),
                            QStringLiteral("<p:cSld><p:spTree><p:sp><p:txBody><a:p><a:r><a:t>%1"
                                           "</a:t></a:r><a:br/><a:r><a:t>続き</a:t></a:r></a:p>"
                                           "</p:txBody></p:sp></p:spTree></p:cSld>")
                                .arg(QString::fromUtf8(text)));
             };
             // The slides are stored as 10, 2, 1 and expected as 1, 2, 10. Sorting the names as
             // plain text would put slide10 before slide2. The layout's text 型 must not turn up,
             // as layouts are not slides.
             return t.Zip("a.pptx", {{"ppt/slides/slide10.xml", slide("十枚目")},
                                     {"ppt/slides/slide2.xml", slide("二枚目")},
                                     {"ppt/slides/slide1.xml", slide("表紙")},
                                     {"ppt/slideLayouts/slideLayout1.xml", slide("型")}});
         },
         QStringLiteral("表紙\n続き\n二枚目\n続き\n十枚目\n続き\n")},
        {"odt: headings, paragraphs, spans, tabs, spaces, line breaks; no ruby reading",
         [](ExtractFormatTest& t) {
             // The two blanks before 以上 come from a single text:s element with a count of 2, not
             // from characters in the file. The span joins its text to the word around it without
             // a blank, and a text:line-break starts a new line inside the paragraph.
             return t.Zip(
                 "a.odt",
                 {{"mimetype", "application/vnd.oasis.opendocument.text"},
                  {"content.xml",
                   OdfContent("text",
                              "<text:h>議事録</text:h><text:p>出席<text:span>者</text:span>"
                              "<text:tab/>三名<text:s text:c=\"2\"/>以上<text:line-break/>"
                              "<text:ruby><text:ruby-base>漢字</text:ruby-base><text:ruby-text>"
                              "かんじ</text:ruby-text></text:ruby></text:p>")}});
         },
         QStringLiteral("議事録\n出席者\t三名  以上\n漢字\n")},
        {"ods: a cell's text on a line of its own",
         [](ExtractFormatTest& t) {
             // The second cell holds its number twice, as an attribute and as a paragraph, but the
             // 3 is expected once.
             return t.Zip(
                 "a.ods",
                 {{"content.xml",
                   OdfContent(
                       "spreadsheet",
                       "<table:table><table:table-row><table:table-cell><text:p>品名</text:p>"
                       "</table:table-cell><table:table-cell office:value=\"3\"><text:p>3"
                       "</text:p></table:table-cell></table:table-row></table:table>")}});
         },
         QStringLiteral("品名\n3\n")},
        {"odp: the frames of the slides",
         [](ExtractFormatTest& t) {
             return t.Zip(
                 "a.odp",
                 {{"content.xml",
                   OdfContent("presentation",
                              "<draw:page><draw:frame><draw:text-box><text:p>発表</text:p>"
                              "</draw:text-box></draw:frame></draw:page><draw:page><draw:frame>"
                              "<draw:text-box><text:p>まとめ</text:p></draw:text-box></draw:frame>"
                              "</draw:page>")}});
         },
         QStringLiteral("発表\nまとめ\n")},
        {"txt in UTF-8", [](ExtractFormatTest& t) { return t.Write("u.txt", kSentence.toUtf8()); },
         kSentence},
        {"txt in UTF-8 with a BOM",
         [](ExtractFormatTest& t) { return t.Write("b.txt", "\xEF\xBB\xBF" + kSentence.toUtf8()); },
         kSentence},
        {"txt in CP932 (with its own characters)",
         [](ExtractFormatTest& t) {
             // ① and 髙 are in CP932 but not in the standard Shift_JIS character set, so a decoder
             // for the narrower one would lose them. The case also covers the .text suffix.
             return t.Write("s.text", docfiles::Encode(kSentence + QStringLiteral("①髙"), "CP932"));
         },
         kSentence + QStringLiteral("①髙")},
        {"txt in EUC-JP",
         [](ExtractFormatTest& t) {
             // Nothing in these bytes names the encoding: there is no byte order mark and no
             // declaration, so it has to be worked out from the text itself.
             return t.Write("e.txt", docfiles::Encode(kSentence, "EUC-JP"));
         },
         kSentence},
        {"txt in ISO-2022-JP",
         [](ExtractFormatTest& t) {
             // This encoding consists of bytes below 0x80 only and switches character sets by
             // escape sequences. Its bytes are thus valid UTF-8 too, and a reader that accepted
             // them as such would return the escape sequences as text.
             return t.Write("j.txt", docfiles::Encode(kSentence, "ISO-2022-JP"));
         },
         kSentence},
        {"txt in UTF-16LE with a BOM",
         [](ExtractFormatTest& t) {
             // The mark is added as a character and encoded with the rest, which puts the bytes FF
             // FE at the start. The expected text lacks it, so the reader has to use it and then
             // drop it.
             return t.Write("l.txt", docfiles::Encode(QChar(0xFEFF) + kSentence, "UTF-16LE"));
         },
         kSentence},
        {"txt in UTF-16BE with a BOM",
         [](ExtractFormatTest& t) {
             // Here the same character comes out as FE FF, so the two cases together show that the
             // byte order is taken from the mark.
             return t.Write("g.txt", docfiles::Encode(QChar(0xFEFF) + kSentence, "UTF-16BE"));
         },
         kSentence},
        {"csv in CP932",
         [](ExtractFormatTest& t) {
             // Commas and line breaks are expected just as they were written; the rows are not
             // split into cells.
             return t.Write("a.csv",
                            docfiles::Encode(QStringLiteral("氏名,住所\n山田太郎,東京都千代田区\n"
                                                            "鈴木花子,大阪府大阪市\n"),
                                             "CP932"));
         },
         QStringLiteral("氏名,住所\n山田太郎,東京都千代田区\n鈴木花子,大阪府大阪市\n")},
        {"tsv", [](ExtractFormatTest& t) { return t.Write("a.tsv", "列\t値\n"); },
         QStringLiteral("列\t値\n")},
        {"markdown, as it is written",
         [](ExtractFormatTest& t) { return t.Write("a.md", "# 見出し\n\n- 項目\n"); },
         QStringLiteral("# 見出し\n\n- 項目\n")},
        {"markdown under its long suffix",
         [](ExtractFormatTest& t) { return t.Write("a.markdown", "**強調**"); },
         QStringLiteral("**強調**")},
        {"html in Shift_JIS by its meta: entities, blocks, no script or style",
         [](ExtractFormatTest& t) {
             // CP932 extends Shift_JIS, so the bytes agree with what the meta tag says. Outside
             // pre, a line break with blanks shrinks to one blank, as in "二つ 目", while pre keeps
             // its two blanks and its line break. The no-break space from &nbsp; stays U+00A0. The
             // title comes first, on its own line, and no line break follows the last text.
             return t.Write(
                 "a.html",
                 docfiles::Encode(
                     QStringLiteral(
                         "<!DOCTYPE html><html><head><meta "
                         "charset=\"Shift_JIS\"><title>題名</title>"
                         "<style>p { color: red }</style><script>var 秘密 = \"隠れた\";</script>"
                         "</head><body><h1>見出し</h1><p>本文&amp;注&lt;1&gt;&nbsp;&copy;&#x6F22;"
                         "</p>\n  <ul><li>一つ目</li><li>二つ\n   目</li></ul>"
                         "<pre>整形  済み\n  二行</pre>後書き<br>最後</body></html>"),
                     "CP932"));
         },
         QStringLiteral("題名\n見出し\n本文&注<1>\u00A0©漢\n一つ目\n二つ 目\n整形  済み\n  二行\n"
                        "後書き\n最後")},
        {"htm in EUC-JP without a meta: detected",
         [](ExtractFormatTest& t) {
             return t.Write("a.htm", docfiles::Encode(
                                         QStringLiteral("<p>") + kSentence + QStringLiteral("</p>"),
                                         "EUC-JP"));
         },
         kSentence},
    };
    // Making the file comes first, as it yields the path to read. Each case writes under a name of
    // its own in the shared directory, so none replaces the file of another.
    for (const FormatCase& c : cases) ExpectRead(c.make(*this), c.text, c.name);
}

TEST_F(ExtractFormatTest, APdfIsReadPageByPage) {
    // The third page is empty on purpose: it has to keep its place in the result, or the last page
    // would be reported under the wrong number.
    const QStringList pages = {QStringLiteral("第一頁 吾輩は猫である"),
                               QStringLiteral("第二頁 名前はまだ無い"), QString(),
                               QStringLiteral("最終頁 記憶している")};
    const QString path = Path(QStringLiteral("本.pdf"));
    ASSERT_TRUE(docfiles::WritePdf(path, pages));
    for (const bool isolated : {false, true}) {
        SCOPED_TRACE(isolated ? "isolated" : "here");
        const ex::Text got = isolated ? ex::ExtractIsolated(path) : ex::ExtractHere(path);
        ASSERT_EQ(got.outcome, ex::Outcome::Read) << got.reason.toStdString();
        EXPECT_TRUE(got.paged);
        ASSERT_EQ(got.pages.size(), 4);
        // Blanks and line ends in text taken from a PDF depend on its layout, so simplified()
        // reduces each run of them to one blank and trims both ends before comparing.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(got.pages[i].simplified(), pages[i]) << "page " << i + 1;
    }
}

TEST_F(ExtractFormatTest, KindsAreTheSuffixesAndForAnUnknownOneTheMagic) {
    ASSERT_TRUE(docfiles::WritePdf(Path("a.pdf"), {QStringLiteral("中身")}));
    // With no suffix to go by, the copy can only be recognised by its first bytes. The next copy
    // has a suffix in capitals, which must count the same as .pdf.
    QFile::copy(Path("a.pdf"), Path("no-suffix"));
    QFile::copy(Path("a.pdf"), Path("UPPER.PDF"));
    // The content is good UTF-8, yet the expected outcome is NotText: an unknown suffix is not
    // read just because its bytes look like text.
    Write("a.xyz", "テキスト");
    Write("a.exe", "MZ\x90\0");
    // An empty text file counts as read and gives one empty page, not an empty list. The check for
    // pages further down relies on this difference, as only the NotText cases may have none.
    Write("empty.txt", "");
    const struct {
        const char* name;
        ex::Outcome outcome;
        QString firstPage;
    } cases[] = {
        {"no-suffix", ex::Outcome::Read, QStringLiteral("中身")},
        {"UPPER.PDF", ex::Outcome::Read, QStringLiteral("中身")},
        {"a.xyz", ex::Outcome::NotText, QString()},
        {"a.exe", ex::Outcome::NotText, QString()},
        {"empty.txt", ex::Outcome::Read, QString()},
    };
    for (const auto& c : cases) {
        const ex::Text got = ex::ExtractHere(Path(c.name));
        EXPECT_EQ(got.outcome, c.outcome) << c.name;
        if (c.outcome == ex::Outcome::Read) {
            ASSERT_FALSE(got.pages.isEmpty()) << c.name;
            EXPECT_EQ(got.pages[0].trimmed(), c.firstPage) << c.name;
        } else {
            EXPECT_TRUE(got.pages.isEmpty()) << c.name;
        }
    }
}

TEST_F(ExtractFormatTest, TheTextIsCutAtItsLimitNeverInsideACharacter) {
    ex::Limits limits;
    limits.textBytes = 10;  // 日本語 is 9 bytes, 𠮷 4 more
    // After the nine bytes of 日本語 one byte is left, and 𠮷 needs four, so the text ends there and
    // 野家 is dropped with it. In a QString 𠮷 takes two units, so a cut by units could also leave
    // half of it.
    Write("a.txt", QStringLiteral("日本語𠮷野家").toUtf8());
    for (const bool isolated : {false, true}) {
        const ex::Text got = isolated ? ex::ExtractIsolated(Path("a.txt"), limits)
                                      : ex::ExtractHere(Path("a.txt"), limits);
        ASSERT_EQ(got.outcome, ex::Outcome::Read) << got.reason.toStdString();
        EXPECT_EQ(got.pages, QStringList{QStringLiteral("日本語")});
    }
    ex::Text pages;
    pages.outcome = ex::Outcome::Read;
    pages.pages = {QStringLiteral("abc"), QStringLiteral("defg"), QStringLiteral("h")};
    // The limit applies to all pages together: "abc" uses 3 of the 5 bytes, "defg" is cut to "de",
    // and nothing is left for "h". That page stays as an empty string, so the number of pages and
    // their order do not change.
    ex::ClipText(pages, 5);
    EXPECT_EQ(pages.pages, (QStringList{QStringLiteral("abc"), QStringLiteral("de"), QString()}));
}

TEST_F(ExtractFormatTest, TextInAnImageIsFoundByOcr) {
    // Reading images needs Tesseract with its Japanese data, which a machine may lack; the test is
    // then skipped and does not fail.
    if (!ex::CanReadImages()) GTEST_SKIP() << "tesseract-ocr-jpn is not installed";
    ASSERT_TRUE(docfiles::WriteImage(Path("scan.png"), QStringLiteral("日本語の文字認識")));
    const ex::Text got = ex::ExtractIsolated(Path("scan.png"));
    ASSERT_EQ(got.outcome, ex::Outcome::Read) << got.reason.toStdString();
    EXPECT_EQ(got.pages, QStringList{QStringLiteral("日本語の文字認識")});
}

// A DOCX whose document.xml is `xml`.
Entries DocxOf(const QByteArray& xml) {
    return {{"word/document.xml", xml}};
}

// Sets the unpacked size that a zip's local and central headers declare for
// every entry.
QByteArray DeclaringSize(QByteArray zip, quint32 size) {
    // Zip headers store numbers with the lowest byte first, so a size of 100 becomes the bytes 64
    // 00 00 00 in hexadecimal.
    const char le[4] = {char(size & 0xFF), char((size >> 8) & 0xFF), char((size >> 16) & 0xFF),
                        char(size >> 24)};
    // The unpacked size stands 22 bytes into a local header and 24 bytes into a central one,
    // counted from the signature. Readers may go by either, so both have to tell the same lie.
    for (const auto& [signature, offset] :
         {std::pair{QByteArray("PK\x03\x04"), 22}, std::pair{QByteArray("PK\x01\x02"), 24}}) {
        // Four bytes replace four, so the archive keeps its length and all the offsets stored in
        // it remain right. The next search starts behind the signature just handled, or it would
        // find the same one for ever.
        for (qsizetype at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 4))
            zip.replace(at + offset, 4, QByteArray(le, 4));
    }
    return zip;
}

TEST_F(ExtractFormatTest, DamagedEncryptedAndHostileFilesAreUnreadableWithinTheirLimits) {
    ASSERT_TRUE(docfiles::WritePdf(Path("plain.pdf"), {QStringLiteral("秘密の本文")}));
    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    ASSERT_FALSE(qpdf.isEmpty())
        << "qpdf is not installed (bash scripts/setup.sh test installs it)";
    // The user password is the one that is needed to open the file at all; an owner password alone
    // would leave it readable for everyone. A failing qpdf stops the test here, before the missing
    // file could be mistaken for a result.
    ASSERT_EQ(QProcess::execute(qpdf, {"--encrypt", "user-pw", "owner-pw", "256", "--",
                                       Path("plain.pdf"), Path("locked.pdf")}),
              0);

    Zip("whole.docx", docfiles::Docx({QStringLiteral("本文")}));
    QFile whole(Path("whole.docx"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray docx = whole.readAll();
    // A zip keeps its central directory at the end, so the first half of the file has lost its
    // list of entries.
    Write("truncated.docx", docx.left(docx.size() / 2));

    ex::Limits limits;
    // 1 << 20 is 1048576, the number expected in the reason for bomb.docx further down; the two
    // have to be changed together.
    limits.unpackedBytes = 1 << 20;
    // Zeros far beyond the limit, a few kilobytes on disk.
    const QByteArray zeros(16 << 20, '\0');
    Zip("bomb.docx", DocxOf(zeros));
    QFile bomb(Path("bomb.docx"));
    ASSERT_TRUE(bomb.open(QIODevice::ReadOnly));
    const QByteArray bombBytes = bomb.readAll();
    // This makes sure that the file is small on disk, so that it can only be refused for what it
    // unpacks to: 16 MiB, sixteen times the limit.
    ASSERT_LT(bombBytes.size(), 64 << 10);
    // With a declared size of 100 bytes the file would pass a check of the headers alone. It still
    // has to end as unreadable, so what comes out while unpacking must be watched too. Its reason
    // is left open in the table.
    Write("lying-bomb.docx", DeclaringSize(bombBytes, 100));
    QByteArray deep = "<w:document " + QByteArray(kW) + ">";
    // 100000 tags of five bytes make about 500000 bytes, which stays under the limit of 1048576,
    // so it is the depth that is met first. None of the tags is closed, so the depth must also be
    // noticed before the parser reaches the broken end.
    for (int i = 0; i < 100000; ++i) deep += "<w:p>";
    Zip("deep.docx", DocxOf(deep));
    // Each x is turned into an opening tag, 20000 levels in 60000 bytes. The archive has no
    // workbook part, and the sheet is expected to be reached even so.
    Zip("deep.xlsx",
        {{"xl/worksheets/sheet1.xml",
          "<worksheet " + QByteArray(kS) + ">" + QByteArray(20000, 'x').replace("x", "<b>")}});

    const struct {
        const char* file;
        QString reason;  // empty: any reason
    } cases[] = {
        {"locked.pdf", QStringLiteral("encrypted PDF (needs a password)")},
        {"damaged.pdf", QStringLiteral("damaged PDF")},
        {"not.pdf", QStringLiteral("not a PDF")},
        {"truncated.docx", QString()},
        {"empty.docx", QString()},
        {"nodocument.docx", QStringLiteral("word/document.xml is missing")},
        {"broken.odt", QString()},
        {"bomb.docx", QStringLiteral("word/document.xml unpacks to more than 1048576 bytes")},
        {"lying-bomb.docx", QString()},
        {"deep.docx", QStringLiteral("XML nested more than 256 deep in word/document.xml")},
        {"deep.xlsx", QStringLiteral("XML nested more than 256 deep in xl/worksheets/sheet1.xml")},
        {"missing.txt", QStringLiteral("not a file")},
    };
    // This file begins as a PDF does, but its cross-reference data is missing, so it is expected
    // to be called damaged. The next one has only the suffix and is expected to be no PDF at all.
    Write("damaged.pdf",
          "%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 2 0 R >>\nendobj\ntrailer garbage");
    Write("not.pdf", "これはPDFではない");
    Write("empty.docx", "");
    // The archive itself is intact and only lacks the part that holds the text, hence a reason
    // that names that part.
    Zip("nodocument.docx", {{"word/other.xml", "<a/>"}});
    // The first 120 bytes end inside the opening tag of the root element, so the parser never sees
    // a complete element.
    Zip("broken.odt", {{"content.xml", OdfContent("text", "<text:p>切れた").left(120)}});
    for (const auto& c : cases) {
        // In the pass without isolation the files are read in the test process itself, with no
        // second process to take a crash. The reader's own limits therefore have to stop each
        // file.
        for (const bool isolated : {false, true}) {
            SCOPED_TRACE(std::string(c.file) + (isolated ? " (isolated)" : " (here)"));
            const ex::Text got = isolated ? ex::ExtractIsolated(Path(c.file), limits)
                                          : ex::ExtractHere(Path(c.file), limits);
            EXPECT_EQ(got.outcome, ex::Outcome::Unreadable);
            EXPECT_TRUE(got.pages.isEmpty());
            EXPECT_FALSE(got.reason.isEmpty());
            if (!c.reason.isEmpty()) {
                EXPECT_EQ(got.reason, c.reason);
            }
        }
    }
}

TEST_F(ExtractFormatTest, ADeeplyNestedPageIsReadWithoutRecursion) {
    QByteArray page = "<html><body>";
    // 400000 elements are opened and none is closed. A walk that called itself for each level
    // would need that many stack frames.
    for (int i = 0; i < 200000; ++i) page += "<div><span>";
    page += "奥底";
    // This page is read only in a process of its own, so that a stack overflow would show up as a
    // reason to check and not end the test run.
    const ex::Text got = ex::ExtractIsolated(Write("deep.html", page));
    // libxml2 keeps what it can of such a page; the reader neither crashes
    // nor runs out of stack.
    EXPECT_NE(got.outcome, ex::Outcome::NotText);
    EXPECT_FALSE(got.reason.startsWith(QStringLiteral("the reading process ended by signal")))
        << got.reason.toStdString();
}

}  // namespace
