// The keyboard sessions of tests/sessions/keyboard_sessions.json, on the Qt windows: the table the
// Windows program runs under wine as well, so both front ends give the same texts at every step.
// They run in English and in German: an access key the table names by its box ("alt+@QtyCombo")
// is the one the window's label of that box shows in the language. The figures stay as the table
// has them, as the decimal mark follows the system's locale (C, see CMakeLists.txt), not the
// language.
#include <memory>

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include "Corvalin10tU.h"
#include "UiTest.h"

using corvalin::TMainForm;
using corvalin::test::KeyClickOnFocus;

namespace {

// The languages the table runs in.
constexpr const char* kSessionLanguages[] = {"en", "de"};

}  // namespace

namespace {

const QString kRateFile = QStringLiteral("Vat.dat");

QJsonObject Table() {
    QFile file(QStringLiteral(CORVALIN_KEYBOARD_SESSIONS));
    if (!file.open(QIODevice::ReadOnly)) qFatal("no table of keyboard sessions");
    return QJsonDocument::fromJson(file.readAll()).object();
}

// A key as the table names it (X's names, as xdotool takes them), with "shift+", "ctrl+" and
// "alt+" in front as the table writes them.
void PressKey(const QString& name) {
    struct Named {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    static const Named kKeys[] = {
        {"Tab", Qt::Key_Tab, {}},       {"Down", Qt::Key_Down, {}},
        {"Up", Qt::Key_Up, {}},         {"Left", Qt::Key_Left, {}},
        {"Right", Qt::Key_Right, {}},   {"BackSpace", Qt::Key_Backspace, {}},
        {"Delete", Qt::Key_Delete, {}}, {"Return", Qt::Key_Return, {}},
        {"Escape", Qt::Key_Escape, {}}, {"Home", Qt::Key_Home, {}},
        {"End", Qt::Key_End, {}},       {"KP_Decimal", Qt::Key_Period, Qt::KeypadModifier},
        {"Insert", Qt::Key_Insert, {}}};
    static const struct {
        const char* prefix;
        Qt::KeyboardModifier modifier;
    } kModifiers[] = {
        {"shift+", Qt::ShiftModifier}, {"ctrl+", Qt::ControlModifier}, {"alt+", Qt::AltModifier}};
    QString key = name;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    for (bool more = true; more;) {
        more = false;
        for (const auto& prefix : kModifiers) {
            if (key.startsWith(QLatin1String(prefix.prefix))) {
                modifiers |= prefix.modifier;
                key = key.mid(static_cast<int>(qstrlen(prefix.prefix)));
                more = true;
            }
        }
    }
    for (const Named& named : kKeys) {
        if (key == QLatin1String(named.name)) {
            QTest::keyClick(static_cast<QWidget*>(nullptr), named.key, modifiers | named.modifiers);
            return;
        }
    }
    // A letter: its key.
    if (key.size() == 1 && key.front().isLetter()) {
        corvalin::test::KeyClickLetter(key.front(), modifiers);
        return;
    }
    qFatal("a key the table names and this test does not know: %s", qPrintable(name));
}

// A key of the table in the window's language: "@Name" is the access key of the label that names
// the box Name, "alt+@Name" that key with Alt.
QString InLanguage(const QString& key, const TMainForm& form) {
    const qsizetype at = key.indexOf(u'@');
    if (at < 0) return key;
    const QString box = key.mid(at + 1);
    for (const QLabel* label : form.findChildren<QLabel*>()) {
        if (label->buddy() == nullptr || label->buddy()->objectName() != box) continue;
        const QString letter = corvalin::test::AccessKey(label->text());
        if (letter.isEmpty()) qFatal("the label of %s has no access key", qPrintable(box));
        return key.left(at) + letter;
    }
    qFatal("no label names the box %s", qPrintable(box));
}

QString FocusName() {
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) return {};
    // The quantity's edit field is the drop-down.
    if (auto* combo = qobject_cast<QComboBox*>(focus->parentWidget())) return combo->objectName();
    return focus->objectName();
}

QStringList Texts(const TMainForm& form, const QJsonArray& names) {
    QStringList texts;
    for (const QJsonValue& name : names) {
        const QString box = name.toString();
        if (auto* combo = form.findChild<QComboBox*>(box)) {
            texts << combo->currentText();
        } else {
            texts << corvalin::test::Find<QLineEdit>(form, qPrintable(box)).text();
        }
    }
    return texts;
}

QStringList Expected(const QJsonObject& step) {
    QStringList texts;
    for (const QJsonValue& text : step.value(QStringLiteral("boxes")).toArray()) {
        texts << text.toString();
    }
    return texts;
}

}  // namespace

class KeyboardSessionsTest : public corvalin::test::WindowTestCase {
    Q_OBJECT

  private slots:
    void every_step_gives_the_texts_of_the_table_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QJsonObject>("session");
        const QJsonArray sessions = Table().value(QStringLiteral("sessions")).toArray();
        for (const char* language : kSessionLanguages) {
            for (const QJsonValue& session : sessions) {
                const QJsonObject object = session.toObject();
                QTest::addRow("%s: %s", language,
                              qPrintable(object.value(QStringLiteral("name")).toString()))
                    << QString::fromLatin1(language) << object;
            }
        }
    }

    void every_step_gives_the_texts_of_the_table() {
        QFETCH(const QString, language);
        QFETCH(const QJsonObject, session);
        const corvalin::test::SpokenLanguage spoken(language.toStdString());
        const QJsonArray names = Table().value(QStringLiteral("boxes")).toArray();
        const QJsonValue rateFile = session.value(QStringLiteral("rate_file"));
        if (rateFile.isString()) {
            corvalin::test::WriteFileBytes(kRateFile, rateFile.toString().toLatin1() + "\r\n");
        }
        auto form = std::make_unique<TMainForm>(fixture_->reports.Sink());
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));

        const QJsonObject start = session.value(QStringLiteral("start")).toObject();
        QCOMPARE(Texts(*form, names), Expected(start));
        QCOMPARE(FocusName(), start.value(QStringLiteral("focus")).toString());
        int number = 0;
        for (const QJsonValue& value : session.value(QStringLiteral("steps")).toArray()) {
            const QJsonObject step = value.toObject();
            ++number;
            if (step.contains(QStringLiteral("copy"))) {
                QGuiApplication::clipboard()->setText(
                    step.value(QStringLiteral("copy")).toString());
            }
            for (const QJsonValue& key : step.value(QStringLiteral("keys")).toArray()) {
                PressKey(InLanguage(key.toString(), *form));
            }
            for (const QChar typed : step.value(QStringLiteral("type")).toString()) {
                QTest::keyClick(static_cast<QWidget*>(nullptr), typed.toLatin1());
            }
            const QString where = QStringLiteral("step %1").arg(number);
            QVERIFY2(Texts(*form, names) == Expected(step),
                     qPrintable(where + QStringLiteral(": ") + Texts(*form, names).join(u'|')));
            QVERIFY2(FocusName() == step.value(QStringLiteral("focus")).toString(),
                     qPrintable(where + QStringLiteral(": the focus is in ") + FocusName()));
        }
        QCOMPARE(fixture_->reports.Take(), QStringList{});
    }
};

CORVALIN_UI_TEST_MAIN(KeyboardSessionsTest)
#include "keyboard_sessions_test.moc"
