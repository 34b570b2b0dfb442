// The README's pictures are what the tool draws today: the script that makes
// them draws them again into a temporary folder, and each must match the
// committed file pixel for pixel.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Committed pictures live under the source tree, so the test compares against what is checked in,
// not against a build copy.
const QString kPictures = QStringLiteral(CORVALEN_SOURCE_DIR "/docs/pictures");
const QString kScript = QStringLiteral(CORVALEN_SOURCE_DIR "/scripts/make-pictures.sh");
const char* const kRegenerate =
    "run scripts/make-pictures.sh (after building) and commit docs/pictures";

QStringList picturesIn(const QString& folder)
{
    // Sorted by name, so two folders holding the same files give equal lists whatever order the
    // file system returns.
    return QDir(folder).entryList({"*.png"}, QDir::Files, QDir::Name);
}

// How many pixels differ, and where the first one is.
QString difference(const QImage& committed, const QImage& drawn)
{
    // Checked first so the pixel loop below never reads outside the smaller image.
    if (committed.size() != drawn.size())
        return QString("its size is %1x%2, the tool draws %3x%4")
            .arg(committed.width())
            .arg(committed.height())
            .arg(drawn.width())
            .arg(drawn.height());
    // Both images are brought to one format so a palette PNG and a truecolour PNG with the same
    // colours compare equal; RGB32 drops alpha, so a difference in transparency alone is not
    // counted.
    const QImage a = committed.convertToFormat(QImage::Format_RGB32);
    const QImage b = drawn.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    QPoint first;
    // Row by row, so the first difference is the topmost, then leftmost: differences at (5, 0) and
    // (2, 1) report (5, 0).
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && count++ == 0)
                first = QPoint(x, y);
    if (count == 0)
        return {};
    return QString("%1 pixels differ, the first at (%2, %3)")
        .arg(count)
        .arg(first.x())
        .arg(first.y());
}

}  // namespace

class PicturesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void theScriptDrawsTheCommittedSet();
    void eachPictureIsWhatTheToolDraws_data();
    void eachPictureIsWhatTheToolDraws();

private:
    // Removed with the test object, so drawn pictures never outlive the run.
    QTemporaryDir drawn_;
};

void PicturesTest::initTestCase()
{
    QVERIFY(drawn_.isValid());
    QProcess script;
    // The script's output goes straight into the test log, where a failure in it can be read.
    script.setProcessChannelMode(QProcess::ForwardedChannels);
    script.start("bash", {kScript, CORVALEN_FRAME_PATH, drawn_.path()});
    QVERIFY(script.waitForFinished(120000));  // a wait, not a measure
    QCOMPARE(script.exitStatus(), QProcess::NormalExit);
    QCOMPARE(script.exitCode(), 0);
}

void PicturesTest::theScriptDrawsTheCommittedSet()
{
    // Without this, an empty drawn folder and an empty docs folder would compare equal and pass.
    QVERIFY2(!picturesIn(drawn_.path()).isEmpty(), "the script drew no picture");
    QVERIFY2(picturesIn(kPictures) == picturesIn(drawn_.path()),
             qPrintable("docs/pictures holds " + picturesIn(kPictures).join(", ") +
                        "; the script draws " + picturesIn(drawn_.path()).join(", ") + ": " +
                        kRegenerate));
}

// clang-format off
void PicturesTest::eachPictureIsWhatTheToolDraws_data()
{
    QTest::addColumn<QString>("name");
    // Rows come from what was drawn; initTestCase has run by now, so the folder is filled.
    for (const QString& name : picturesIn(drawn_.path()))
        QTest::newRow(qPrintable(name)) << name;
}
// clang-format on

void PicturesTest::eachPictureIsWhatTheToolDraws()
{
    QFETCH(QString, name);
    const QImage committed(kPictures + "/" + name);
    const QImage drawn(drawn_.path() + "/" + name);
    // Checked before the committed file, so a picture the script failed to draw is not reported as
    // missing from docs.
    QVERIFY2(!drawn.isNull(), qPrintable(name + " was not drawn"));
    QVERIFY2(!committed.isNull(),
             qPrintable("docs/pictures/" + name + " is missing: " + kRegenerate));
    const QString diff = difference(committed, drawn);
    QVERIFY2(diff.isEmpty(),
             qPrintable("docs/pictures/" + name + " is stale (" + diff + "): " + kRegenerate));
}

QTEST_GUILESS_MAIN(PicturesTest)
#include "pictures_test.moc"
