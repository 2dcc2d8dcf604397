/*
 * Loads a whole ZIP file into memory, indexes its central directory once in the constructor, and
 * unpacks members on demand from that buffer. sheet() builds on member(): it first collects the
 * shared strings in file order, then walks the worksheet and puts the text in place of each string
 * index. A missing end record, an absent member or bad compressed data is thrown as
 * std::runtime_error, so a broken export fails the test that reads it.
 */
#pragma once
// Reads back the first worksheet of an XLSX file, as far as the export tests need: each
// cell's text (shared strings resolved) and whether it holds a number.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QXmlStreamReader>

#include <zlib.h>

#include <map>
#include <stdexcept>
#include <vector>

namespace formstest {

struct XlsxCell {
    QString text;
    bool number = false;
};

class XlsxReader {
public:
    explicit XlsxReader(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot open " + path.toStdString());
        zip_ = f.readAll();
        readDirectory();
    }

    // Cells by reference ("A1"), of xl/worksheets/sheet1.xml.
    std::map<QString, XlsxCell> sheet() const
    {
        std::vector<QString> strings;
        if (entries_.count("xl/sharedStrings.xml")) {
            QXmlStreamReader x(member("xl/sharedStrings.xml"));
            QString current;
            while (!x.atEnd()) {
                x.readNext();
                // One string item may hold several text runs, so they are joined until the item
                // closes. Its position in the list is the index that cells refer to.
                if (x.isStartElement() && x.name() == QLatin1String("si"))
                    current.clear();
                else if (x.isStartElement() && x.name() == QLatin1String("t"))
                    current += x.readElementText();
                else if (x.isEndElement() && x.name() == QLatin1String("si"))
                    strings.push_back(current);
            }
        }
        std::map<QString, XlsxCell> cells;
        QXmlStreamReader x(member("xl/worksheets/sheet1.xml"));
        QString ref, type;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("c")) {
                ref = x.attributes().value("r").toString();
                type = x.attributes().value("t").toString();
            } else if (x.isStartElement() && x.name() == QLatin1String("v")) {
                const QString v = x.readElementText();
                // The entry is made only when a value element is met, so a cell without one is
                // absent from the map.
                XlsxCell& c = cells[ref];
                if (type == QLatin1String("s"))
                    c.text = strings.at(std::size_t(v.toInt()));
                else {
                    c.text = v;
                    // In this format a cell without a type attribute is a number.
                    c.number = type.isEmpty() || type == QLatin1String("n");
                }
            }
        }
        return cells;
    }

    QByteArray member(const std::string& name) const
    {
        const auto it = entries_.find(name);
        if (it == entries_.end())
            throw std::runtime_error("no member " + name);
        const Entry& e = it->second;
        const auto* local = reinterpret_cast<const uchar*>(zip_.constData()) + e.offset;
        // The local header is 30 fixed bytes plus name and extra field. Its own lengths are used
        // because its extra field may differ from the directory's. A 24-byte name and no extra
        // field put the data 54 bytes after the header.
        const int dataStart = int(e.offset) + 30 + u16(local + 26) + u16(local + 28);
        const QByteArray packed = zip_.mid(dataStart, int(e.packed));
        if (e.method == 0)
            return packed;
        QByteArray out(int(e.size), '\0');
        z_stream z{};
        // Negative window bits select raw deflate, since ZIP members carry no zlib header.
        inflateInit2(&z, -MAX_WBITS);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
        z.avail_in = uInt(packed.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        // The output buffer has the size the directory states, so one call has to reach the end of
        // the stream.
        const int rc = inflate(&z, Z_FINISH);
        inflateEnd(&z);
        if (rc != Z_STREAM_END)
            throw std::runtime_error("bad deflate data in " + name);
        return out;
    }

private:
    struct Entry {
        // offset leads to the member's local header, not to its data.
        quint32 offset, packed, size;
        int method;
    };
    static quint32 u16(const uchar* p) { return p[0] | p[1] << 8; }
    static quint32 u32(const uchar* p) { return u16(p) | u16(p + 2) << 16; }

    void readDirectory()
    {
        const auto* d = reinterpret_cast<const uchar*>(zip_.constData());
        // The end record takes 22 bytes and a comment may follow it, so the search runs backwards
        // from the last place where it fits. A shorter file starts below 0 and is refused.
        int end = zip_.size() - 22;
        while (end >= 0 && u32(d + end) != 0x06054b50)
            --end;
        if (end < 0)
            throw std::runtime_error("not a zip file");
        const int count = int(u16(d + end + 10));
        int p = int(u32(d + end + 16));
        for (int i = 0; i < count; ++i) {
            if (u32(d + p) != 0x02014b50)
                throw std::runtime_error("bad central directory");
            const int nameLen = int(u16(d + p + 28));
            Entry e{u32(d + p + 42), u32(d + p + 20), u32(d + p + 24), int(u16(d + p + 10))};
            entries_[std::string(reinterpret_cast<const char*>(d + p + 46), std::size_t(nameLen))] = e;
            p += 46 + nameLen + int(u16(d + p + 30)) + int(u16(d + p + 32));
        }
    }

    QByteArray zip_;
    std::map<std::string, Entry> entries_;
};

}  // namespace formstest
