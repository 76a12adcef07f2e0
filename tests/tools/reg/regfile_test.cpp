/*
 * Checks how registry keys are written to .reg text, read back and deleted, partly through the
 * library functions and partly by running the command-line tool on a database in a temporary
 * folder. Most tests fill a store with the same awkward values, let the tool work on that file,
 * and compare text dumps of the whole store before and after. The tool's exit codes are checked as
 * well: 1 for a command or key it does not accept, 2 for a missing key or database or a bad file.
 */
#include "tools/reg/regfile.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

#include "settings/settings_store.h"

using namespace qb::registry;
using namespace qb::reg;

namespace {

const QString kProduct = "Software\\_TARNWICK\\Quillbeam";
// The camera's address serves as the name of its key. Its slashes do not split it, as only the
// backslash separates keys.
const QString kCamera = "http://127.0.0.1:8080/axis-cgi/mjpg/video.cgi";

// String values are stored as bytes with a closing NUL; a C++ literal passed as QByteArray loses
// it, so it is added here.
QByteArray Sz(const QByteArray& text) {
    return text + QByteArray(1, '\0');
}

// Runs the tool to its end and gives its exit code. -1 stands for a tool that did not start,
// crashed or took over 30 seconds, so it never passes for one of the tool's own codes.
int RunTool(const QStringList& args, QByteArray* out = nullptr, QByteArray* err = nullptr) {
    QProcess tool;
    tool.start(QB_REG_TOOL, args);
    if (!tool.waitForFinished(30000))
        return -1;
    if (out)
        *out = tool.readAllStandardOutput();
    if (err)
        *err = tool.readAllStandardError();
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

// Returns nothing because ASSERT_TRUE can only leave a void function. The file is closed on
// return, so the tool started next finds all the bytes.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every key's values, name by name, in enumeration order, as one comparable text.
QStringList Dump(Store& store, const Key& key, const QString& name) {
    // Values come before subkeys, each in the order of its index, so a value that changed its
    // place shows up as a difference just like a changed byte. The call recurses once per level,
    // which is fine for the shallow trees dumped here.
    QStringList lines{"[" + name + "]"};
    Value v;
    for (std::uint32_t i = 0; store.EnumValue(key, i, v) == Status::ERROR_SUCCESS; ++i)
        lines.append(v.name + "|" + QString::number(v.type) + "|" + v.data.toHex());
    QString child;
    for (std::uint32_t i = 0; store.EnumKey(key, i, child) == Status::ERROR_SUCCESS; ++i) {
        Key sub;
        store.OpenKey(key, child, sub);
        lines += Dump(store, sub, name + "\\" + child);
    }
    return lines;
}

QStringList Dump(Store& store) {
    return Dump(store, store.OpenRoot(HKEY_CURRENT_USER), "HKCU");
}

class RegFileTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }

    // A camera's key with values of every kind that needs its own form in the file.
    void Fill(Store& store) {
        Key camera;
        ASSERT_EQ(store.CreateKey(HKEY_CURRENT_USER, kProduct + "\\" + kCamera, camera),
                  Status::ERROR_SUCCESS);
        // 60 bytes are enough to make the exported hex data wrap twice.
        QByteArray lfn;
        for (int i = 0; i < 60; ++i)
            lfn.append(static_cast<char>(i));
        store.SetValue(camera, "URL", REG_SZ, Sz(kCamera.toUtf8()));
        store.SetValue(camera, "AUS", REG_DWORD, QByteArray("\1\0\0\0", 4));
        // A dword is stored with its lowest byte first: fb ff ff ff is -5 and is exported as
        // fffffffb.
        store.SetValue(camera, "TXX", REG_DWORD, QByteArray("\xfb\xff\xff\xff", 4));
        store.SetValue(camera, "UTX", REG_SZ, Sz(R"(say "cheese" at C:\pics)"));
        store.SetValue(camera, "", REG_SZ, Sz(QString::fromUtf8("Vorgabe ✓").toUtf8()));
        store.SetValue(camera, "LFN", REG_BINARY, lfn);
        // From here on come values that the plain quoted and dword forms cannot carry: a type
        // without a form of its own, empty data, text without a closing NUL, text with a line
        // break, bytes that are not UTF-8, and a dword of two bytes.
        store.SetValue(camera, R"(odd "name" \ here)", 11, QByteArray("\x01\x02", 2));
        store.SetValue(camera, "Empty", REG_BINARY, QByteArray());
        store.SetValue(camera, "NoNul", REG_SZ, QByteArray("abc"));
        store.SetValue(camera, "TwoLines", REG_SZ, Sz("one\ntwo"));
        store.SetValue(camera, "Latin1", REG_SZ, Sz("caf\xe9"));
        store.SetValue(camera, "Short", REG_DWORD, QByteArray("\x05\x00", 2));
        store.SetValue(camera, "Huge", 0xFFFFFFFFu, QByteArray("\xff", 1));
        Key nested;
        // Creating the nested key also creates "Other" above it, a key without values that must
        // still get its own section.
        store.CreateKey(HKEY_CURRENT_USER, kProduct + "\\Other\\Nested", nested);
    }

    QTemporaryDir dir;
};

TEST_F(RegFileTest, ExportWritesTheRegistryEditorsFormat) {
    Store store(Path("registry.sqlite"));
    Fill(store);
    QString text;
    QString error;
    ASSERT_TRUE(ExportRegFile(store, kProduct, text, error)) << error.toStdString();
    // Each value keeps its place, so the unnamed one, written as @, stays fifth. The hex data
    // breaks after 23 and then 25 bytes, which keeps its lines within 80 characters. Strings that
    // would not survive quoting become hex(1), and the two-byte dword becomes hex(4).
    const QString expected = QString::fromUtf8(
        "Windows Registry Editor Version 5.00\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software\\_TARNWICK\\Quillbeam]\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software\\_TARNWICK\\Quillbeam\\http://127.0.0.1:8080/axis-cgi/mjpg/"
        "video.cgi]\n"
        "\"URL\"=\"http://127.0.0.1:8080/axis-cgi/mjpg/video.cgi\"\n"
        "\"AUS\"=dword:00000001\n"
        "\"TXX\"=dword:fffffffb\n"
        "\"UTX\"=\"say \\\"cheese\\\" at C:\\\\pics\"\n"
        "@=\"Vorgabe ✓\"\n"
        "\"LFN\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\n"
        "  17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,2c,2d,2e,2f,\\\n"
        "  30,31,32,33,34,35,36,37,38,39,3a,3b\n"
        "\"odd \\\"name\\\" \\\\ here\"=hex(b):01,02\n"
        "\"Empty\"=hex:\n"
        "\"NoNul\"=hex(1):61,62,63\n"
        "\"TwoLines\"=hex(1):6f,6e,65,0a,74,77,6f,00\n"
        "\"Latin1\"=hex(1):63,61,66,e9,00\n"
        "\"Short\"=hex(4):05,00\n"
        "\"Huge\"=hex(ffffffff):ff\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software\\_TARNWICK\\Quillbeam\\Other]\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software\\_TARNWICK\\Quillbeam\\Other\\Nested]\n"
        "\n");
    EXPECT_EQ(text.toStdString(), expected.toStdString());
}

TEST_F(RegFileTest, ExportThenImportIntoAnEmptyStoreGivesTheSameValues) {
    Store original(Path("original.sqlite"));
    Fill(original);
    QByteArray exported;
    ASSERT_EQ(RunTool({"--db", Path("original.sqlite"), "export"}, &exported), 0);
    WriteFile(Path("backup.reg"), exported);

    QByteArray err;
    ASSERT_EQ(RunTool({"--db", Path("copy.sqlite"), "import", Path("backup.reg")}, nullptr, &err),
              0)
        << err.toStdString();
    Store copy(Path("copy.sqlite"));
    // The dump holds types and raw bytes, so a value that came back in another encoding or under
    // another type would fail here.
    EXPECT_EQ(Dump(copy), Dump(original));

    // Importing again replaces in place: nothing doubles, nothing moves.
    ASSERT_EQ(RunTool({"--db", Path("copy.sqlite"), "import", Path("backup.reg")}), 0);
    EXPECT_EQ(Dump(copy), Dump(original));
}

TEST_F(RegFileTest, ExportNamesKeysAsStoredAndRefusesMissingOnes) {
    Store store(Path("registry.sqlite"));
    Fill(store);
    QByteArray out;
    // The path is given in the wrong case and with the short root name; the output has to show the
    // stored spelling and the full root name.
    ASSERT_EQ(RunTool({"--db", Path("registry.sqlite"), "export",
                       "hkcu\\SOFTWARE\\_tarnwick\\quillbeam\\other"},
                      &out),
              0);
    EXPECT_EQ(out, "Windows Registry Editor Version 5.00\n\n"
                   "[HKEY_CURRENT_USER\\Software\\_TARNWICK\\Quillbeam\\Other]\n\n"
                   "[HKEY_CURRENT_USER\\Software\\_TARNWICK\\Quillbeam\\Other\\Nested]\n\n");

    QByteArray err;
    EXPECT_EQ(RunTool({"--db", Path("registry.sqlite"), "export", "HKEY_CURRENT_USER\\Nowhere"},
                      &out, &err),
              2);
    EXPECT_TRUE(err.contains("no such key")) << err.toStdString();
    // Exporting from a database that does not exist must fail without creating the file, which the
    // next line checks.
    EXPECT_EQ(RunTool({"--db", Path("absent.sqlite"), "export"}, &out, &err), 2);
    EXPECT_FALSE(QFile::exists(Path("absent.sqlite")));
    EXPECT_EQ(RunTool({"--db", Path("registry.sqlite"), "export", "HKEY_LOCAL_MACHINE\\X"}), 1);
    EXPECT_EQ(RunTool({"--db", Path("registry.sqlite"), "frobnicate"}), 1);
    EXPECT_EQ(RunTool({}), 1);
    EXPECT_EQ(RunTool({"--db"}), 1);
}

// Keys can nest deeper than the call stack would take one frame per level.
TEST_F(RegFileTest, ExportWalksDeepTreesWithoutTheCallStack) {
    // With 4000 levels on the 256 KiB stack set below, a recursive walk would have about 65 bytes
    // for each level.
    constexpr int kDepth = 4000;
    Store store(Path("registry.sqlite"));
    Key deepest;
    ASSERT_EQ(store.CreateKey(HKEY_CURRENT_USER, QStringList(kDepth, "k").join('\\'), deepest),
              Status::ERROR_SUCCESS);
    store.SetValue(deepest, "v", REG_SZ, Sz("bottom"));

    QString text;
    QString error;
    bool exported = false;
    // The thread writes to the test's own variables through references, so they are read only
    // after wait() has returned.
    std::unique_ptr<QThread> worker(
        QThread::create([&] { exported = ExportRegFile(store, QString(), text, error); }));
    worker->setStackSize(256 * 1024); // far less than a frame per level needs
    worker->start();
    ASSERT_TRUE(worker->wait(QDeadlineTimer(120000)));
    ASSERT_TRUE(exported) << error.toStdString();
    // One section per level and one for the root, which is exported too because the path is empty.
    EXPECT_EQ(text.count(u'['), kDepth + 1);
    // Only the deepest key has a value, so the text ends with its section.
    EXPECT_TRUE(text.endsWith("\\k]\n\"v\"=\"bottom\"\n\n"));
}

TEST_F(RegFileTest, AMalformedFileChangesNothingAndNamesTheLine) {
    const QString db = Path("registry.sqlite");
    {
        Store store(db);
        Fill(store);
    }
    const QByteArray good = "Windows Registry Editor Version 5.00\r\n"
                            "\r\n"
                            "[HKEY_CURRENT_USER\\Software\\_TARNWICK\\Quillbeam\\Imported]\r\n"
                            "\"AUS\"=dword:00000001\r\n";
    struct Case {
        const char* what;
        QByteArray text;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"bad header", "Windows Registry Editor Version 4.00\n\n[HKEY_CURRENT_USER\\A]\n", 1,
         "bad header"},
        {"empty file", "", 1, "bad header"},
        {"unterminated quote in data", good + "\"UTX\"=\"never closed\r\n", 5,
         "unterminated quote"},
        {"unterminated quote in name", good + "\"UTX=\"x\"\r\n", 5, "expected ="},
        {"escaped closing quote", good + "\"UTX\"=\"ends in \\\"\r\n", 5, "unterminated quote"},
        {"unknown escape", good + "\"UTX\"=\"a\\nb\"\r\n", 5, "unknown escape"},
        {"text after the quote", good + "\"UTX\"=\"a\" b\r\n", 5, "after the closing quote"},
        {"bad hex digit", good + "\"LFN\"=hex:00,0g\r\n", 5, "bad hex data"},
        {"three-digit hex", good + "\"LFN\"=hex:001\r\n", 5, "bad hex data"},
        {"empty hex item", good + "\"LFN\"=hex:00,,01\r\n", 5, "bad hex data"},
        {"bad hex on a continued line", good + "\"LFN\"=hex:00,\\\r\n  zz\r\n", 5, "bad hex data"},
        {"hex continued past the end", good + "\"LFN\"=hex:00,\\\r\n", 5, "no data follows"},
        {"hex continued onto a blank line", good + "\"LFN\"=hex:00,\\\r\n\r\n\"A\"=dword:1\r\n", 5,
         "no data follows"},
        {"bad hex type", good + "\"X\"=hex(zz):00\r\n", 5, "bad hex value type"},
        {"nine-digit dword", good + "\"FCO\"=dword:123456789\r\n", 5, "bad dword"},
        {"non-hex dword", good + "\"FCO\"=dword:xyz\r\n", 5, "bad dword"},
        {"empty dword", good + "\"FCO\"=dword:\r\n", 5, "bad dword"},
        {"value before any section", "Windows Registry Editor Version 5.00\n\n\"A\"=dword:1\n", 3,
         "before any [key]"},
        {"another root", good + "[HKEY_LOCAL_MACHINE\\Software]\r\n", 5, "only keys below"},
        {"key removal", good + "[-HKEY_CURRENT_USER\\Software]\r\n", 5, "not supported"},
        {"value removal", good + "\"AUS\"=-\r\n", 5, "not supported"},
        {"unclosed section", good + "[HKEY_CURRENT_USER\\Software\r\n", 5, "closing ]"},
        {"empty key part", good + "[HKEY_CURRENT_USER\\A\\\\B]\r\n", 5, "bad key name"},
        {"unknown value form", good + "\"Q\"=qword:1\r\n", 5, "unknown value format"},
        {"stray line", good + "\r\nwhat is this\r\n", 6, "expected a [key]"},
        {"invalid UTF-8", good + "\"UTX\"=\"caf\xe9\"\r\n", 5, "UTF-8"},
    };
    Store store(db);
    const QStringList before = Dump(store);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = Path("bad.reg");
        WriteFile(file, c.text);
        QByteArray err;
        EXPECT_EQ(RunTool({"--db", db, "import", file}, nullptr, &err), 2);
        // The message starts with the file and the line, as in "bad.reg:5: " with the full path.
        const QByteArray prefix = file.toUtf8() + ":" + QByteArray::number(c.line) + ": ";
        EXPECT_TRUE(err.startsWith(prefix)) << err.toStdString();
        EXPECT_TRUE(err.contains(c.message)) << err.toStdString();
        EXPECT_EQ(Dump(store), before);
    }
    // The same good part on its own goes in.
    WriteFile(Path("good.reg"), good);
    EXPECT_EQ(RunTool({"--db", db, "import", Path("good.reg")}), 0);
    // This store was open while the tool wrote, and its dump shows the change. The equal dumps in
    // the loop therefore mean that nothing was written, not that the store failed to notice.
    EXPECT_NE(Dump(store), before);
}

// Writes each UTF-16 unit with its low byte first, after the matching byte order mark: ü (U+00FC)
// becomes FC 00. The camera sign lies outside the basic plane and is two units in a QString, so it
// comes out as a surrogate pair, 3D D8 F7 DC.
QByteArray Utf16WithBom(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

TEST_F(RegFileTest, Utf16AndCrlfFilesImport) {
    const QString text =
        QString::fromUtf8("Windows Registry Editor Version 5.00\r\n"
                          "\r\n"
                          "; a comment\r\n"
                          "[HKEY_CURRENT_USER\\Software\\_TARNWICK\\Quillbeam\\http://kamera/ü]\r\n"
                          "\"UTX\"=\"Grüße \\\\ \\\"draußen\\\" 📷\"\r\n"
                          "@=\"default\"\r\n"
                          "\"LFN\"=hex:01,02,\\\r\n"
                          "  03,04,\\\r\n"
                          "  05\r\n"
                          "\"FCO\"=dword:00FF8000\r\n"
                          "\"T\"=hex(7):61,00,00\r\n");
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // The same text in three encodings has to give the same result; the last form also has no
    // carriage returns.
    const Case cases[] = {
        {"UTF-16LE with BOM", Utf16WithBom(text)},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + text.toUtf8()},
        {"UTF-8, LF only", text.toUtf8().replace("\r\n", "\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ParseResult parsed = ParseRegFile(c.bytes);
        ASSERT_TRUE(parsed.Ok()) << parsed.errorLine << ": " << parsed.error.toStdString();
        // The comment line leaves no trace: one section with five values is all that comes out.
        ASSERT_EQ(parsed.sections.size(), 1);
        EXPECT_EQ(parsed.sections[0].path, kProduct + QString::fromUtf8("\\http://kamera/ü"));
        const QList<RegValue>& v = parsed.sections[0].values;
        ASSERT_EQ(v.size(), 5);
        EXPECT_EQ(v[0].name, "UTX");
        EXPECT_EQ(v[0].type, REG_SZ);
        // The escapes are resolved and the text is stored as UTF-8 with a closing NUL, whatever
        // encoding the file had.
        EXPECT_EQ(v[0].data, Sz(QString::fromUtf8(R"(Grüße \ "draußen" 📷)").toUtf8()));
        EXPECT_EQ(v[1].name, "");
        EXPECT_EQ(v[2].type, REG_BINARY);
        // The data was spread over three lines, and the backslashes and leading spaces leave no
        // bytes behind.
        EXPECT_EQ(v[2].data, QByteArray("\1\2\3\4\5"));
        EXPECT_EQ(v[3].type, REG_DWORD);
        // 00FF8000 with the lowest byte first is 00 80 FF 00. The length is passed because the
        // data begins with a zero byte.
        EXPECT_EQ(v[3].data, QByteArray("\x00\x80\xff\x00", 4));
        EXPECT_EQ(v[4].type, REG_MULTI_SZ);
    }

    // And through the tool into a store.
    WriteFile(Path("wide.reg"), Utf16WithBom(text));
    QByteArray err;
    ASSERT_EQ(RunTool({"--db", Path("registry.sqlite"), "import", Path("wide.reg")}, nullptr, &err),
              0)
        << err.toStdString();
    Store store(Path("registry.sqlite"));
    Key key;
    // Keys are found in any case, and not only for ASCII letters: Ü has to match the stored ü.
    ASSERT_EQ(
        store.OpenKey(HKEY_CURRENT_USER, kProduct + QString::fromUtf8("\\HTTP://KAMERA/Ü"), key),
        Status::ERROR_SUCCESS);
    Value caption;
    ASSERT_EQ(store.QueryValue(key, "utx", caption), Status::ERROR_SUCCESS);
    EXPECT_EQ(caption.data, Sz(QString::fromUtf8(R"(Grüße \ "draußen" 📷)").toUtf8()));
}

TEST_F(RegFileTest, BrokenUtf16IsRefusedWithItsLine) {
    QByteArray unpaired = Utf16WithBom("Windows Registry Editor Version 5.00\r\n\r\n[HKCU\\A]\r\n");
    unpaired.append("\x00\xD8", 2); // a lone high surrogate on line 4
    ParseResult parsed = ParseRegFile(unpaired);
    EXPECT_EQ(parsed.errorLine, 4);
    EXPECT_TRUE(parsed.sections.isEmpty());

    QByteArray odd = Utf16WithBom("Windows Registry Editor Version 5.00\r\n");
    // A single byte more leaves half a UTF-16 unit at the end.
    odd.append('x');
    EXPECT_FALSE(ParseRegFile(odd).Ok());
    // The big-endian byte order mark is refused on the first line.
    EXPECT_EQ(ParseRegFile(QByteArray("\xFE\xFF", 2)).errorLine, 1);
}

} // namespace

TEST_F(RegFileTest, DeleteRemovesOneCamerasSettingsAndRefusesEveryOtherKey) {
    const QString db = Path("registry.sqlite");
    Store store(db);
    Fill(store);
    Key foreign;
    // A key of the same shape under another parent: it must be refused by the delete command and
    // stay untouched to the end of the test.
    ASSERT_EQ(store.CreateKey(HKEY_CURRENT_USER, "Software\\Elsewhere\\Quillbeam\\cam", foreign),
              Status::ERROR_SUCCESS);
    store.SetValue(foreign, "Keep", REG_SZ, Sz("me"));
    const QStringList before = Dump(store);

    // Code 1 is for keys the command does not accept, whether they exist or not; code 2 is for an
    // acceptable key that is not there. "QuillbeamX" checks that the parent's name is compared as
    // a whole and not just as a prefix.
    struct Refusal {
        const char* key;
        int exitCode;
        const char* says;
    } refusals[] = {
        {"HKEY_CURRENT_USER\\Software\\_TARNWICK\\Quillbeam", 1, "not a camera's key"},
        {"HKCU\\Software\\_TARNWICK", 1, "not a camera's key"},
        {"HKEY_CURRENT_USER", 1, "not a camera's key"},
        {"HKEY_CURRENT_USER\\Software\\Elsewhere\\Quillbeam\\cam", 1, "not a camera's key"},
        {"HKCU\\Software\\_TARNWICK\\QuillbeamX\\cam", 1, "not a camera's key"},
        {"HKEY_LOCAL_MACHINE\\Software\\_TARNWICK\\Quillbeam\\cam", 1,
         "not a key below HKEY_CURRENT_USER"},
        {"HKCU\\Software\\_TARNWICK\\Quillbeam\\http://nowhere/axis-cgi/mjpg/video.cgi", 2,
         "no such key"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.key);
        QByteArray err;
        EXPECT_EQ(RunTool({"--db", db, "delete", r.key}, nullptr, &err), r.exitCode);
        EXPECT_TRUE(err.contains(r.says)) << err.toStdString();
        EXPECT_EQ(Dump(store), before) << "nothing was deleted";
    }
    QByteArray err;
    // The key itself is acceptable here, so the missing database is what stops the command, and
    // again no file may be created.
    EXPECT_EQ(RunTool({"--db", Path("absent.sqlite"), "delete", "HKCU\\" + kProduct + "\\cam"},
                      nullptr, &err),
              2);
    EXPECT_TRUE(err.contains("no such database")) << err.toStdString();
    EXPECT_FALSE(QFile::exists(Path("absent.sqlite")));
    EXPECT_EQ(RunTool({"--db", db, "delete"}), 1);

    // The camera's key goes, spelt in any case, with nothing else.
    EXPECT_EQ(RunTool({"--db", db, "delete", "hkcu\\SOFTWARE\\_tarnwick\\quillbeam\\" + kCamera}),
              0);
    Key gone;
    EXPECT_EQ(store.OpenKey(HKEY_CURRENT_USER, kProduct + "\\" + kCamera, gone),
              Status::ERROR_FILE_NOT_FOUND);
    // What was there but the camera's key and its values (every value but "Keep").
    QStringList expected = before;
    // Value lines in a dump do not name their key, so they are told apart by content: apart from
    // the camera's key only the foreign one has a value, and that is "Keep". The keys above the
    // camera's have to remain.
    expected.removeIf([](const QString& line) {
        return line.startsWith("[HKCU\\" + kProduct + "\\" + kCamera + "]") ||
               (!line.startsWith("[") && !line.startsWith("Keep|"));
    });
    EXPECT_EQ(Dump(store), expected);

    // A key with subkeys goes whole.
    EXPECT_EQ(RunTool({"--db", db, "delete", "HKEY_CURRENT_USER\\" + kProduct + "\\Other"}), 0);
    // The name occurs in the lines of both the key and its subkey, so an empty result means that
    // both are gone.
    EXPECT_EQ(Dump(store).filter("Other"), QStringList());
}

namespace {

// The retention values go through an export and an import like the 33 others.
TEST(RegRetentionValues, ImportAndExportCarryThem) {
    // The .reg format writes dwords in hexadecimal, so the file's 0e, 800, 1e and 0c have to load
    // as 14, 2048, 30 and 12 below.
    QTemporaryDir dir;
    const QString db = dir.filePath("registry.sqlite");
    const QString file = dir.filePath("camera.reg");
    const QByteArray text = "Windows Registry Editor Version 5.00\r\n\r\n"
                            "[HKEY_CURRENT_USER\\Software\\_TARNWICK\\Quillbeam\\cam-door]\r\n"
                            "\"URL\"=\"cam-door\"\r\n"
                            "\"KeepDays\"=dword:0000000e\r\n"
                            "\"KeepMegabytes\"=dword:00000800\r\n"
                            "\"KeepRemoteDays\"=dword:0000001e\r\n"
                            "\"TimeLapse\"=dword:00000001\r\n"
                            "\"TimeLapseFps\"=dword:0000000c\r\n";
    WriteFile(file, text);
    QByteArray err;
    ASSERT_EQ(RunTool({"--db", db, "import", file}, nullptr, &err), 0) << err.toStdString();
    {
        Store store(db);
        qb::settings::CameraSettings loaded;
        // The address names the key to load from, so it has to be set before the call and match
        // the last part of the section's path.
        loaded.cameraUrl = "cam-door";
        qb::settings::LoadSettings(store, loaded, {});
        EXPECT_EQ(loaded.retention, (qb::settings::RetentionSettings{.keepDays = 14,
                                                                     .keepMegabytes = 2048,
                                                                     .keepRemoteDays = 30,
                                                                     .timeLapse = 1,
                                                                     .timeLapseFps = 12}));
    }
    QByteArray exported;
    ASSERT_EQ(RunTool({"--db", db, "export"}, &exported), 0);
    // The exported lines have to match the imported ones digit for digit, including the leading
    // zeros.
    for (const char* line : {"\"KeepDays\"=dword:0000000e", "\"KeepMegabytes\"=dword:00000800",
                             "\"KeepRemoteDays\"=dword:0000001e", "\"TimeLapse\"=dword:00000001",
                             "\"TimeLapseFps\"=dword:0000000c"})
        EXPECT_TRUE(exported.contains(line)) << line;
}

} // namespace
