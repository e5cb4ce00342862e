// The wizard's choice of what plays audio and Play: built-in, a sound bank found or a MIDI port
// (looked for again as the list opens), the command line's bank selected, the user's choice
// remembered for the next window.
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
    void listsTheMidiPortsFoundWhenOpened_andRemembersThePortChosen();
    void withoutSequencerOrJack_theTooltipSaysWhyAndNoPortIsListed();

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

void SoundBankChoiceTest::listsTheMidiPortsFoundWhenOpened_andRemembersThePortChosen() {
    MidiPorts found{{"synth:in", "daw:midi_in"}, false, true};
    const auto finder = [&] { return found; };
    {
        SoundBankChoice choice;
        choice.SetPortFinder(finder);
        choice.Fill(banks_, "", texts_);
        choice.resize(500, 30);  // room for the whole names
        choice.show();
        QComboBox* list = List(choice);
        QCOMPARE(list->count(), 6);
        QCOMPARE(list->itemText(3), QStringLiteral("MIDI: pictone"));
        QCOMPARE(list->itemText(4), QStringLiteral("MIDI: synth:in"));
        QCOMPARE(list->itemData(3, Qt::ToolTipRole).toString(),
                 QString::fromStdString(texts_[Res::resownmidiporthint]));
        QVERIFY(list->toolTip().endsWith(QString::fromStdString(texts_[Res::resmidiportshint])));
        list->setFocus();
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(choice.MidiPort(), std::string("daw:midi_in"));
        QCOMPARE(choice.Bank(), std::string());
        // The list opens on what is there now: a new port is listed, the choice is kept.
        found.names = {"new:port", "daw:midi_in"};
        list->showPopup();
        list->hidePopup();
        QCOMPARE(list->itemText(4), QStringLiteral("MIDI: new:port"));
        QCOMPARE(choice.MidiPort(), std::string("daw:midi_in"));
        // A chosen port that goes away stays chosen, so that Play says what became of it.
        found.names = {"new:port"};
        list->showPopup();
        list->hidePopup();
        QCOMPARE(choice.MidiPort(), std::string("daw:midi_in"));
        QCOMPARE(list->count(), 6);
        found.names = {"synth:in", "daw:midi_in"};
    }
    // The next window starts with the port; a bank named on the command line wins over it.
    SoundBankChoice next;
    next.SetPortFinder(finder);
    next.Fill(banks_, "", texts_);
    QCOMPARE(next.MidiPort(), std::string("daw:midi_in"));
    SoundBankChoice named;
    named.SetPortFinder(finder);
    named.Fill(banks_, banks_[0], texts_);
    QCOMPARE(named.MidiPort(), std::string());
    QCOMPARE(named.Bank(), banks_[0]);
    // Choosing built-in again forgets the port.
    next.show();
    List(next)->setFocus();
    QTest::keyClick(List(next), Qt::Key_Home);
    SoundBankChoice after;
    after.SetPortFinder(finder);
    after.Fill(banks_, "", texts_);
    QCOMPARE(after.MidiPort(), std::string());
}

void SoundBankChoiceTest::withoutSequencerOrJack_theTooltipSaysWhyAndNoPortIsListed() {
    SoundBankChoice choice;
    choice.SetPortFinder([] { return MidiPorts{}; });
    choice.Fill(banks_, "", texts_);
    QCOMPARE(List(choice)->count(), 3);
    QCOMPARE(List(choice)->toolTip(),
             QString::fromStdString(texts_[Res::ressoundbankcomboboxhint] + " " +
                                    texts_[Res::resnomidiportshint]));
}

}  // namespace pictone

QTEST_MAIN(pictone::SoundBankChoiceTest)
#include "soundbankchoice_test.moc"
