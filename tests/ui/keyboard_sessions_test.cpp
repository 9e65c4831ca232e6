// The keyboard sessions of tests/sessions/keyboard_sessions.json, on the Qt windows: the table the
// Windows program runs under wine as well, so both front ends give the same texts at every step.
#include <memory>

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QtTest>

#include "Corvalin10tU.h"
#include "UiTest.h"

using corvalin::TMainForm;
using corvalin::test::KeyClickOnFocus;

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
    if (key.size() == 1 && key.front().isLetter() && key.front().toLatin1() != 0) {
        const auto letter =
            static_cast<Qt::Key>(Qt::Key_A + (key.front().toUpper().toLatin1() - 'A'));
        QTest::keyClick(static_cast<QWidget*>(nullptr), letter, modifiers);
        return;
    }
    qFatal("a key the table names and this test does not know: %s", qPrintable(name));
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
        QTest::addColumn<QJsonObject>("session");
        for (const QJsonValue& session : Table().value(QStringLiteral("sessions")).toArray()) {
            const QJsonObject object = session.toObject();
            QTest::newRow(qPrintable(object.value(QStringLiteral("name")).toString())) << object;
        }
    }

    void every_step_gives_the_texts_of_the_table() {
        QFETCH(QJsonObject, session);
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
                PressKey(key.toString());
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
