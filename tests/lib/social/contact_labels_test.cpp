/*
 * Follows a contact's number from where it is kept or picked to the link that is opened, and
 * checks the nickname kept beside it. Stored labels live in the fixture's preferences under the
 * user's id, region hints complete a national number, and the result becomes a telephone or chat
 * address for the recording browser. The scripted picker is installed as the shared instance for
 * the length of each test. The conversions are tested as pure functions, and the last test runs
 * the whole path through the buttons.
 */
#include "data/services/contact_label_store.h"
#include "data/services/contact_picker.h"
#include "data/services/whatsapp_number.h"
#include "engine/navigator.h"
#include "engine/route.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/features/contacts/view_models/contact_links.h"
#include "ui/features/contacts/views/contact_action_buttons.h"

#include "lib/social/social_test_support.h"

namespace {

// Hands out a scripted pick and records what it was asked.
class ScriptedContactPicker final : public ContactPicker {
public:
    QCoro::Task<bool> requestPermission() override
    {
        // The log keeps the order of calls, so a test can see that permission came before the
        // pick, or that the pick never happened.
        asked << "permission";
        co_return granted;
    }
    QCoro::Task<std::optional<PickedPhone>> pickPhone() override
    {
        asked << "pick";
        co_return picked;
    }
    bool granted = true;
    std::optional<PickedPhone> picked;
    QStringList asked;
};

class ContactLabelsTest : public SocialFixture {
protected:
    ContactLabelsTest() { ContactPicker::setInstance(&picker); }
    // The shared instance points at a member of this fixture. A destructor's body runs before its
    // members are destroyed, so the pointer is cleared while the picker still exists.
    ~ContactLabelsTest() override { ContactPicker::setInstance(nullptr); }
    ScriptedContactPicker picker;
};

} // namespace

TEST_F(ContactLabelsTest, WritesAreTrimmedAndBlanksRemoveTheLabel)
{
    ContactLabelStore::setNickname("user-2", "  Yusuf \t");
    EXPECT_EQ(prefs->getString("contact_nickname_user-2"), QString("Yusuf"));
    ContactLabelStore::setNickname("user-2", "   ");
    EXPECT_FALSE(prefs->containsKey("contact_nickname_user-2"));
}

TEST_F(ContactLabelsTest, TheFirstLegacyKeyWithAValueMovesAndLaterOnesStay)
{
    prefs->setString("buddy_phone_link-1", "0771234567");
    prefs->setString("family_phone_fam-1_user-2", "0110000000");
    // The keys are tried in order. "missing" has no value, the buddy key has one and is moved, and
    // the search stops there, so the family key is left alone.
    EXPECT_EQ(ContactLabelStore::getPhone("user-2", {"missing", "buddy_phone_link-1", "family_phone_fam-1_user-2"}),
        QString("0771234567"));
    EXPECT_FALSE(prefs->containsKey("buddy_phone_link-1"));
    EXPECT_TRUE(prefs->containsKey("family_phone_fam-1_user-2"));
    // The new key wins from now on.
    EXPECT_EQ(ContactLabelStore::getPhone("user-2", {"family_phone_fam-1_user-2"}), QString("0771234567"));
    // A legacy value of another type, here an int, raises an error instead of passing for an
    // absent label.
    prefs->setInt("buddy_nickname_link-7", 4);
    EXPECT_ANY_THROW(ContactLabelStore::getNickname("user-7", {"buddy_nickname_link-7"}));
}

TEST_F(ContactLabelsTest, DigitsForNumbersAndRegionHints)
{
    // A number with a plus stands on its own and ignores the hints. Otherwise the leading 0 is
    // replaced by the country code of a usable hint: 0771234567 with LK becomes 94 and 771234567.
    // Hints work in either case, "ZZ" and "XK1" are passed over, and without a hint there is no
    // result. For 020 7946 0958, LK is passed over too and GB supplies the 44.
    const struct {
        const char* number;
        QStringList hints;
        std::optional<QString> digits;
    } cases[] = {
        {" +94 (77) 123-4567 ", {}, QString("94771234567")},
        {"+44 20 7946 0958", {"LK"}, QString("442079460958")},
        {"0771234567", {"LK"}, QString("94771234567")},
        {"0771234567", {}, std::nullopt},
        {"0771234567", {"lk"}, QString("94771234567")},
        {"0771234567", {"ZZ", "XK1", "LK"}, QString("94771234567")},
        {"020 7946 0958", {"LK", "GB"}, QString("442079460958")},
        {"phone", {"LK"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(WhatsAppNumber::digitsFor(c.number, c.hints), c.digits);
    }
}

TEST_F(ContactLabelsTest, RegionHintsPutTheUsersCountryFirst)
{
    // The user's country leads and the locales follow in their order. en-LK adds nothing, since LK
    // is already in the list, and a locale without a region, such as "en" below, gives no hint.
    EXPECT_EQ(PhoneRegionService::regionHintsFor(QString("Sri Lanka"), {"en-GB", "en-LK"}),
        (QStringList {"LK", "GB"}));
    EXPECT_EQ(PhoneRegionService::regionHintsFor(QString("pk"), {"de_DD", "en"}), (QStringList {"PK", "DE"}));
    // An unknown country is left out. The retired codes FX and BU become FR and MM, and the script
    // part "Hant" is not mistaken for a region.
    EXPECT_EQ(PhoneRegionService::regionHintsFor(QString("Atlantis"), {"fr-FX", "my-BU", "zh-Hant-TW"}),
        (QStringList {"FR", "MM", "TW"}));
    EXPECT_EQ(PhoneRegionService::regionHintsFor(std::nullopt, {}), QStringList());
}

TEST_F(ContactLabelsTest, LinksAreTelephoneAndHttpsChatAddresses)
{
    EXPECT_EQ(ContactLinks::callLink("+94 77 123-4567"), QUrl("tel:+94771234567"));
    // The separators are dropped, so the text cannot add parameters to the address. The digit of
    // "ext=1" is kept and joins the number.
    EXPECT_EQ(ContactLinks::callLink("077;ext=1?x"), QUrl("tel:0771"));
    EXPECT_EQ(ContactLinks::callLink("none"), std::nullopt);

    const std::optional<QUrl> chat = ContactLinks::chatLink(QString("94771234567"), "Salaam Yusuf! Pray 🤲 & rest");
    ASSERT_TRUE(chat);
    // The text is percent-encoded as UTF-8. The ampersand becomes %26 and so cannot start another
    // parameter, and the emoji takes four bytes.
    EXPECT_EQ(chat->toString(QUrl::FullyEncoded),
        "https://wa.me/94771234567?text=Salaam%20Yusuf%21%20Pray%20%F0%9F%A4%B2%20%26%20rest");
    EXPECT_EQ(ContactLinks::chatLink(std::nullopt, "Hi")->toString(QUrl::FullyEncoded), "https://wa.me/?text=Hi");

    DotEnv::setCurrent(DotEnv::parse("CHAT_URL=http://chat.example\n"));
    EXPECT_EQ(ContactLinks::chatLink(QString("94"), "Hi"), std::nullopt) << "only https chat addresses are opened";
}

TEST_F(ContactLabelsTest, APhoneIsPickedOnlyWhenNoneIsKnownAndThePickerAllowsIt)
{
    QStringList stored;
    const auto store = [&](const QString& number) { stored << number; };
    // A known number is returned at once: the picker is not asked and nothing is stored again.
    EXPECT_EQ(awaitTask(phoneNumberOnDemand(QString("0771234567"), store)), QString("0771234567"));
    EXPECT_TRUE(picker.asked.isEmpty());

    picker.picked = PickedPhone {" ", " 077 765 4321 "};
    EXPECT_EQ(awaitTask(phoneNumberOnDemand(std::nullopt, store)), QString("077 765 4321"));
    EXPECT_EQ(picker.asked, (QStringList {"permission", "pick"}));
    EXPECT_EQ(stored, QStringList {"077 765 4321"});

    // The picker still has a number to give, so the missing result can only come from the refused
    // permission.
    picker.granted = false;
    picker.asked.clear();
    EXPECT_EQ(awaitTask(phoneNumberOnDemand(std::nullopt, store)), std::nullopt);
    EXPECT_EQ(picker.asked, QStringList {"permission"});

    ContactPicker::setInstance(nullptr);
    EXPECT_EQ(awaitTask(phoneNumberOnDemand(std::nullopt, store)), std::nullopt) << "this desktop has no picker";
    EXPECT_EQ(stored.size(), 1);
}

TEST_F(ContactLabelsTest, ButtonsOpenTheirLinksAndAFailedLaunchIsShown)
{
    int asked = 0;
    Navigator navigator;
    navigator.resize(400, 300);
    // The number is supplied by a coroutine that runs anew for each press, which is why two
    // presses count two requests.
    auto* buttons = new ContactActionButtons(
        [&]() -> QCoro::Task<std::optional<QString>> {
            ++asked;
            co_return QString("077 123 4567");
        },
        [] { return QStringLiteral("Salaam!"); });
    navigator.push(Route::page(buttons, {"contacts", {}}));
    // The country affects the chat link alone: there 077 123 4567 becomes 94771234567, while the
    // call link keeps the national form.
    prefs->setString("user_country", "Sri Lanka");
    awaitTask(buttons->call());
    awaitTask(buttons->sendMessage());
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(browser.launched.size(), 2);
    EXPECT_EQ(browser.launched[0], QUrl("tel:0771234567"));
    EXPECT_EQ(browser.launched[1].toString(QUrl::FullyEncoded), "https://wa.me/94771234567?text=Salaam%21");

    browser.accepts = false;
    awaitTask(buttons->call());
    ASSERT_NE(SnackBar::current(), nullptr);
    EXPECT_EQ(SnackBar::current()->message(), "Could not open that. Please try again.");
    SnackBar::dismiss();
}
