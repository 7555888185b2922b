// OpenDocument and Office Open XML: the text of their XML parts, read out of
// the zip as a stream, so that neither a huge entry nor a deep document is
// ever held whole.

#include <zip.h>

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/extract/readers.h"

namespace platform::extract {

namespace {

// One XML token as the readers see it: its kind, its local name (namespaces
// differ between the strict and transitional dialects, the local names do
// not) and the reader, for its text and attributes.
struct Token {
    QXmlStreamReader::TokenType type;
    QStringView name;
    const QXmlStreamReader& reader;
};
using TokenHandler = std::function<void(const Token&)>;

// The text a reader gathers, kept within the text limit: what lies beyond
// it would be cut anyway.
class Sink {
public:
    explicit Sink(std::int64_t textBytes) : m_cap(textBytes) {}
    void Add(QStringView s) {
        if (m_text.size() < m_cap)
            m_text.append(s.left(std::max<qsizetype>(0, m_cap - m_text.size())));
    }
    void Add(QChar c) {
        if (m_text.size() < m_cap) m_text.append(c);
    }
    // Ends a paragraph, a cell or a slide: one line break, never a run of them.
    void Break() {
        if (!m_text.isEmpty() && !m_text.endsWith(QLatin1Char('\n'))) Add(QLatin1Char('\n'));
    }
    QString Take() { return std::move(m_text); }

private:
    QString m_text;
    std::int64_t m_cap;
};

class Zip {
public:
    Zip(const QString& path, std::int64_t budget) : m_budget(budget) {
        int code = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
        if (!m_zip) {
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            m_error = QStringLiteral("damaged zip: %1")
                          .arg(QString::fromUtf8(zip_error_strerror(&error)));
            zip_error_fini(&error);
        }
    }
    ~Zip() {
        if (m_zip) zip_discard(m_zip);
    }
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;

    bool ok() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }

    bool Has(const QString& name) const {
        return m_zip && zip_name_locate(m_zip, name.toUtf8().constData(), 0) >= 0;
    }

    QStringList Names() const {
        QStringList names;
        if (!m_zip) return names;
        const zip_int64_t n = zip_get_num_entries(m_zip, 0);
        for (zip_int64_t i = 0; i < n; ++i) {
            if (const char* name = zip_get_name(m_zip, static_cast<zip_uint64_t>(i), 0))
                names << QString::fromUtf8(name);
        }
        return names;
    }

    // Streams the entry's XML through `handler`, skipping the elements
    // named in `skip` with all they hold; false (and error()) when the entry
    // is missing, over the limit, damaged or nested too deeply.
    bool ReadXml(const QString& name, const QStringList& skip, const TokenHandler& handler) {
        if (!ok()) return false;
        const zip_int64_t index = zip_name_locate(m_zip, name.toUtf8().constData(), 0);
        if (index < 0) return Fail(QStringLiteral("%1 is missing").arg(name));
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(m_zip, static_cast<zip_uint64_t>(index), 0, &stat) == 0 &&
            (stat.valid & ZIP_STAT_SIZE) && stat.size > static_cast<zip_uint64_t>(m_budget))
            return Fail(QStringLiteral("%1 unpacks to more than %2 bytes").arg(name).arg(m_budget));
        std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(
            zip_fopen_index(m_zip, static_cast<zip_uint64_t>(index), 0), &zip_fclose);
        if (!file)
            return Fail(
                QStringLiteral("damaged zip: %1").arg(QString::fromUtf8(zip_strerror(m_zip))));

        QXmlStreamReader xml;
        int depth = 0;
        int skipDepth = 0;  // the depth of the skipped element we are in, or 0
        bool sawRoot = false;
        QByteArray chunk(64 << 10, Qt::Uninitialized);
        for (;;) {
            const zip_int64_t got = zip_fread(file.get(), chunk.data(), chunk.size());
            if (got < 0)
                return Fail(QStringLiteral("damaged zip: %1")
                                .arg(QString::fromUtf8(zip_file_strerror(file.get()))));
            if (got == 0) break;
            // The declared size may lie: what is actually unpacked counts.
            m_budget -= got;
            if (m_budget < 0)
                return Fail(QStringLiteral("%1 unpacks to more than the limit").arg(name));
            xml.addData(chunk.first(got));
            while (!xml.atEnd()) {
                const QXmlStreamReader::TokenType type = xml.readNext();
                if (xml.hasError()) {
                    if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError) break;
                    return Fail(
                        QStringLiteral("damaged XML in %1: %2").arg(name, xml.errorString()));
                }
                const QStringView local = xml.name();
                if (type == QXmlStreamReader::StartElement) {
                    sawRoot = true;
                    if (++depth > kMaxXmlDepth)
                        return Fail(QStringLiteral("XML nested more than %1 deep in %2")
                                        .arg(kMaxXmlDepth)
                                        .arg(name));
                    if (skipDepth == 0 && skip.contains(local)) skipDepth = depth;
                } else if (type == QXmlStreamReader::EndElement) {
                    const bool skipped = skipDepth != 0;
                    if (skipDepth == depth) skipDepth = 0;
                    --depth;
                    if (skipped) continue;
                }
                if (skipDepth == 0) handler(Token{type, local, xml});
            }
        }
        if (!sawRoot || depth != 0)
            return Fail(QStringLiteral("damaged XML in %1: cut short").arg(name));
        return true;
    }

private:
    bool Fail(const QString& error) {
        m_error = error;
        return false;
    }

    zip_t* m_zip = nullptr;
    std::int64_t m_budget;
    QString m_error;
};

QStringView Attribute(const Token& token, const char* name) {
    for (const QXmlStreamAttribute& a : token.reader.attributes())
        if (a.name() == QLatin1StringView(name)) return a.value();
    return {};
}

// Entries named `pattern` (one number in it), in the order of that number.
QStringList NumberedEntries(const Zip& zip, const QString& pattern) {
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
    std::map<int, QString> found;
    for (const QString& name : zip.Names()) {
        const QRegularExpressionMatch m = re.match(name);
        if (m.hasMatch()) found.emplace(m.captured(1).toInt(), name);
    }
    QStringList names;
    for (auto& [number, name] : found) names << name;
    return names;
}

// A word processor's paragraphs: the text of the runs, tabs and breaks, a
// line break after each paragraph. Ruby readings, field codes, deleted text
// and the properties (whose tab stops are not tabs) are not the text.
bool ReadDocx(Zip& zip, Sink& sink) {
    bool inText = false;
    return zip.ReadXml(QStringLiteral("word/document.xml"),
                       {"rt", "instrText", "del", "pPr", "rPr", "sectPr"}, [&](const Token& t) {
                           if (t.type == QXmlStreamReader::Characters) {
                               if (inText) sink.Add(t.reader.text());
                           } else if (t.type == QXmlStreamReader::StartElement) {
                               if (t.name == u"t") inText = true;
                               if (t.name == u"tab") sink.Add(QLatin1Char('\t'));
                               if (t.name == u"br" || t.name == u"cr") sink.Add(QLatin1Char('\n'));
                           } else if (t.type == QXmlStreamReader::EndElement) {
                               if (t.name == u"t") inText = false;
                               if (t.name == u"p") sink.Break();
                           }
                       });
}

// The texts inside <t> elements of a spreadsheet's strings, one string per
// `item` element; phonetic readings (rPh) are not the text.
TokenHandler StringItems(const char* item, QString& current, const std::function<void()>& done) {
    auto inText = std::make_shared<bool>(false);
    return [=, &current](const Token& t) {
        if (t.type == QXmlStreamReader::Characters) {
            if (*inText) current += t.reader.text();
        } else if (t.type == QXmlStreamReader::StartElement) {
            if (t.name == u"t") *inText = true;
            if (t.name == QLatin1StringView(item)) current.clear();
        } else if (t.type == QXmlStreamReader::EndElement) {
            if (t.name == u"t") *inText = false;
            if (t.name == QLatin1StringView(item)) done();
        }
    };
}

// The workbook's sheets in the order of its tabs, through the workbook's
// relationships; the numbered sheet parts when those cannot be read.
QStringList SheetParts(Zip& zip) {
    QStringList ids;
    QHash<QString, QString> targets;
    const QString workbook = QStringLiteral("xl/workbook.xml");
    const QString relationships = QStringLiteral("xl/_rels/workbook.xml.rels");
    const bool read =
        zip.Has(workbook) && zip.Has(relationships) &&
        zip.ReadXml(workbook, {},
                    [&](const Token& t) {
                        if (t.type == QXmlStreamReader::StartElement && t.name == u"sheet")
                            ids << Attribute(t, "id").toString();
                    }) &&
        zip.ReadXml(relationships, {}, [&](const Token& t) {
            if (t.type == QXmlStreamReader::StartElement && t.name == u"Relationship")
                targets.insert(Attribute(t, "Id").toString(), Attribute(t, "Target").toString());
        });
    QStringList parts;
    if (read) {
        for (const QString& id : ids) {
            const QString target = targets.value(id);
            if (target.isEmpty()) continue;
            parts << (target.startsWith(QLatin1Char('/')) ? target.mid(1)
                                                          : QStringLiteral("xl/") + target);
        }
    }
    if (parts.isEmpty())
        parts = NumberedEntries(zip, QStringLiteral("xl/worksheets/sheet(\\d+)\\.xml"));
    return parts;
}

// A spreadsheet: every cell's text or value on a line of its own, sheet by
// sheet; shared strings looked up by their index.
bool ReadXlsx(Zip& zip, Sink& sink) {
    QStringList shared;
    QString current;
    if (zip.Has(QStringLiteral("xl/sharedStrings.xml")) &&
        !zip.ReadXml(QStringLiteral("xl/sharedStrings.xml"), {"rPh"},
                     StringItems("si", current, [&] { shared << current; })))
        return false;
    const QStringList sheets = SheetParts(zip);
    if (!zip.ok()) return false;
    for (const QString& sheet : sheets) {
        QString type;
        bool inValue = false;
        auto inline_ = StringItems("is", current, [&] { sink.Add(current); });
        const bool read = zip.ReadXml(sheet, {"rPh", "f"}, [&](const Token& t) {
            if (t.type == QXmlStreamReader::StartElement && t.name == u"c") {
                type = Attribute(t, "t").toString();
            } else if (t.type == QXmlStreamReader::EndElement && t.name == u"c") {
                sink.Break();
            } else if (t.name == u"v") {
                inValue = t.type == QXmlStreamReader::StartElement;
            } else if (t.type == QXmlStreamReader::Characters && inValue) {
                if (type == u"s") {
                    bool number = false;
                    const int i = t.reader.text().toInt(&number);
                    if (number && i >= 0 && i < shared.size()) sink.Add(shared[i]);
                } else {
                    sink.Add(t.reader.text());
                }
            }
            if (type == u"inlineStr") inline_(t);
        });
        if (!read) return false;
    }
    return true;
}

// A presentation: the slides' paragraphs in the order of the slides' numbers.
bool ReadPptx(Zip& zip, Sink& sink) {
    const QStringList slides = NumberedEntries(zip, QStringLiteral("ppt/slides/slide(\\d+)\\.xml"));
    for (const QString& slide : slides) {
        bool inText = false;
        const bool read = zip.ReadXml(slide, {}, [&](const Token& t) {
            if (t.type == QXmlStreamReader::Characters) {
                if (inText) sink.Add(t.reader.text());
            } else if (t.type == QXmlStreamReader::StartElement) {
                if (t.name == u"t") inText = true;
                if (t.name == u"br") sink.Add(QLatin1Char('\n'));
            } else if (t.type == QXmlStreamReader::EndElement) {
                if (t.name == u"t") inText = false;
                if (t.name == u"p") sink.Break();
            }
        });
        if (!read) return false;
        sink.Break();
    }
    return true;
}

// OpenDocument text, sheets and slides alike: the paragraphs and headings
// (a sheet's cells and a slide's frames hold paragraphs too), with their
// tabs, line breaks and runs of spaces; ruby readings and tracked deletions
// are not the text.
bool ReadOdf(Zip& zip, Sink& sink) {
    int inParagraph = 0;
    return zip.ReadXml(QStringLiteral("content.xml"), {"ruby-text", "tracked-changes"},
                       [&](const Token& t) {
                           if (t.type == QXmlStreamReader::Characters) {
                               if (inParagraph > 0) sink.Add(t.reader.text());
                           } else if (t.type == QXmlStreamReader::StartElement) {
                               if (t.name == u"p" || t.name == u"h") ++inParagraph;
                               if (t.name == u"tab") sink.Add(QLatin1Char('\t'));
                               if (t.name == u"line-break") sink.Add(QLatin1Char('\n'));
                               if (t.name == u"s") {
                                   const int count = Attribute(t, "c").toInt();
                                   for (int i = 0; i < std::clamp(count, 1, 1000); ++i)
                                       sink.Add(QLatin1Char(' '));
                               }
                           } else if (t.type == QXmlStreamReader::EndElement) {
                               if (t.name == u"p" || t.name == u"h") {
                                   --inParagraph;
                                   sink.Break();
                               }
                           }
                       });
}

}  // namespace

Text ReadOfficeZip(const QString& path, const QString& suffix, const Limits& limits) {
    Zip zip(path, limits.unpackedBytes);
    if (!zip.ok()) return Unreadable(zip.error());
    Sink sink(limits.textBytes);
    bool read = false;
    if (suffix == u"docx") {
        read = ReadDocx(zip, sink);
    } else if (suffix == u"xlsx") {
        read = ReadXlsx(zip, sink);
    } else if (suffix == u"pptx") {
        read = ReadPptx(zip, sink);
    } else {
        read = ReadOdf(zip, sink);
    }
    if (!read) return Unreadable(zip.error());
    return ReadText(sink.Take());
}

}  // namespace platform::extract
