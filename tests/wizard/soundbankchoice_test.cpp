// The wizard's choice of what plays audio and Play: built-in or a sound bank found, the command
// line's bank selected, the user's choice remembered for the next window.
#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "res/resstrs.h"
#include "wizard/soundbankchoice.h"

namespace pictone {

class SoundBankChoiceTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        // The remembered choice goes into a folder of the test's own.
        QVERIFY(config_.isValid());
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    }
    void listsBuiltInAndTheBanks_andRemembersTheUsersChoice();
    void commandLineBankIsSelected_evenWhenNotFound();

  private:
    static QComboBox* List(SoundBankChoice& choice) {
        return choice.findChild<QComboBox*>(QStringLiteral("SoundBankComboBox"));
    }
    QTemporaryDir config_;
    ResStrs texts_;
    const std::vector<std::string> banks_ = {"/usr/share/sounds/sf2/A.sf2", "/home/u/B.sf2"};
};

void SoundBankChoiceTest::listsBuiltInAndTheBanks_andRemembersTheUsersChoice() {
    {
        SoundBankChoice choice;
        choice.Fill(banks_, "", texts_);
        QComboBox* list = List(choice);
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->itemText(0), QStringLiteral("built-in"));
        QCOMPARE(list->itemText(2), QStringLiteral("B.sf2"));
        QCOMPARE(list->itemData(2, Qt::ToolTipRole).toString(), QStringLiteral("/home/u/B.sf2"));
        QCOMPARE(choice.Bank(), std::string());
        QVERIFY(!list->toolTip().isEmpty());
        QCOMPARE(choice.findChild<QLabel*>()->buddy(), list);

        // The user picks the second bank with the keyboard.
        int changes = 0;
        connect(&choice, &SoundBankChoice::bankChanged, [&] { ++changes; });
        choice.show();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(changes, 2);
        QCOMPARE(choice.Bank(), banks_[1]);
    }
    // The next window starts with it; a bank no longer found is not chosen.
    SoundBankChoice next;
    next.Fill(banks_, "", texts_);
    QCOMPARE(next.Bank(), banks_[1]);
    SoundBankChoice gone;
    gone.Fill({banks_[0]}, "", texts_);
    QCOMPARE(gone.Bank(), std::string());
}

void SoundBankChoiceTest::commandLineBankIsSelected_evenWhenNotFound() {
    SoundBankChoice choice;
    choice.Fill(banks_, banks_[0], texts_);
    QCOMPARE(choice.Bank(), banks_[0]);
    choice.Fill(banks_, "/elsewhere/C.sf2", texts_);
    QCOMPARE(choice.Bank(), std::string("/elsewhere/C.sf2"));
    QCOMPARE(List(choice)->count(), 4);
    QCOMPARE(List(choice)->currentText(), QStringLiteral("C.sf2"));
}

}  // namespace pictone

QTEST_MAIN(pictone::SoundBankChoiceTest)
#include "soundbankchoice_test.moc"
