/*
 * Supplies the content of the travel guide: one list of nodes, each an answer text with the
 * options that lead on to other nodes. The options are made first as constants, so one that
 * appears under several answers is written once and copied into each. Nodes and options are tied
 * only by id strings that find() compares, so the compiler does not notice a misspelt target; the
 * reader would land on the greeting instead. The texts carry the asterisk marks and line breaks
 * that formatted() and formattedHtml() interpret. The list is built at first use and does not
 * change afterwards.
 */
#include "ui/features/travel/view_models/travel_guide.h"

// The guide's fixed question tree, in its order; "start" is the greeting.
const QList<QANode>& TravelGuide::nodes()
{
    // A function-local static is initialised once, at the first call, and C++ makes concurrent
    // first calls wait for it. The list is const and lives until the program ends, so find() can
    // hand out references into it.
    static const QList<QANode> tree = [] {
        // Labels are decoded as UTF-8 because they hold emoji; read as Latin-1, each byte of an
        // emoji would become a character of its own. Targets are ASCII ids, for which Latin-1
        // gives the same result, and node() decodes its ids the same way, so a target equals the
        // id it names.
        const auto option = [](const char* label, const char* target) {
            return QAOption{QString::fromUtf8(label), QString::fromLatin1(target)};
        };
        // The options come by value and are moved in, so each node owns its list. The texts passed
        // here are raw strings with the delimiter qa: quotes, parentheses and line breaks need no
        // escaping, but leading spaces on a line would become part of the answer.
        const auto node = [](const char* id, const char* text, QList<QAOption> options) {
            return QANode{QString::fromLatin1(id), QString::fromUtf8(text), std::move(options)};
        };
        // The options o0 to o5 belong to the greeting alone, which lists them in this order. What
        // counts is the place in a node's list, not the number in the name: qasr_rules, for one,
        // lists o8, o9 and then o7.
        const QAOption o0 = option("🕌 Am I eligible for Qasr?", "distance_check");
        // Leads to the only node that offers o8, so the answer on whether shortening is obligatory
        // is reached through this option alone.
        const QAOption o1 = option("✂️ Rules of shortening", "qasr_rules");
        // Opens a branch of three nodes: jamu_rules, then jamu_conditions through o10 and
        // hanafi_jamu through o11. No other branch links to them.
        const QAOption o2 = option("🔗 Rules of combining", "jamu_rules");
        // Opens a branch of two nodes: duration, then unsure_duration through o12. From the far
        // end o7 returns to the greeting at once, not to the duration answer.
        const QAOption o3 = option("⏰ How long can I do Qasr?", "duration");
        // Shares its target with o9 under another label. The sunnah node can be entered from the
        // greeting or from qasr_rules, and its single option leads to the greeting either way,
        // since a node does not record where the reader came from.
        const QAOption o4 = option("🤲 Sunnah prayers while traveling", "sunnah");
        // Shares its target with o19: this one enters the question menu from the greeting, o19
        // returns to it from an answer. Renaming the faq id means changing both options and the
        // node.
        const QAOption o5 = option("❓ Common questions", "faq");
        // Offered by distance_check only. The 81 is fixed text, repeated in the answers of
        // distance_check, distance_diff and faq_transport, while TravelPageText::distanceLine() is
        // given its threshold as an argument. A changed threshold would not reach these texts by
        // itself.
        const QAOption o6 = option("🤔 Is 81 km agreed upon by all?", "distance_diff");
        // Stands last in eleven nodes: all but the greeting and the six answers whose ids begin
        // with faq_. The link back makes the tree a graph with cycles, such as start,
        // distance_check, start, so code that follows targets has to remember the ids it has
        // visited or it will not end.
        const QAOption o7 = option("⬅️ Back to main menu", "start");
        // Offered by qasr_rules only, ahead of o9 and o7. Without an emoji the label is pure
        // ASCII, which the UTF-8 decoding leaves unchanged.
        const QAOption o8 = option("Is Qasr obligatory or optional?", "qasr_obligation");
        // Opens the same node as o4, so a change to the sunnah text shows on both ways in. It has
        // to be a constant of its own because the label is part of the option; by operator== the
        // two are different.
        const QAOption o9 = option("🤲 What about Sunnah prayers?", "sunnah");
        // Offered by jamu_rules only. The answer it opens is headed as the Shafi'i, Maliki and
        // Hanbali views; the Hanafi position is kept apart under o11.
        const QAOption o10 = option("📋 Conditions for combining", "jamu_conditions");
        // Follows up the closing note of jamu_rules, which says that the Hanafi madhab does not
        // allow combining while traveling. Label, note and target answer have to agree, so change
        // them together.
        const QAOption o11 = option("🤔 Why do Hanafis not allow it?", "hanafi_jamu");
        // Offered by duration only, ahead of o7. That answer goes by how long the traveler intends
        // to stay; the target takes up the case without a firm plan.
        const QAOption o12 = option("🤔 What if I'm unsure how long?", "unsure_duration");
        // The options o13 to o18 are the menu of the faq node, in the same order as their nodes
        // below. A new question needs three things: an option here, a node with the same id, and a
        // place in the faq list, without which nothing leads to it.
        const QAOption o13 = option("🚗 Does method of travel matter?", "faq_transport");
        // find() compares whole ids, case included. A target written as Faq_own_city or cut to
        // faq_own would match no node and open the greeting.
        const QAOption o14 = option("🏠 Can I do Qasr in my own city?", "faq_own_city");
        // Two steps from the greeting, o5 and then this one, and two steps back, o19 and then o7.
        const QAOption o15 = option("🕌 Praying behind a resident imam?", "faq_imam");
        // The answer holds lines numbered 1. to 4.; formatted() knows asterisks only, so the
        // numbers stay in the text as ordinary characters.
        const QAOption o16 = option("✈️ Praying on a plane?", "faq_plane");
        // The answer quotes a saying between single asterisks. formatted() drops the asterisks and
        // keeps the quotation marks inside the italic run, and formattedHtml() then escapes those
        // marks.
        const QAOption o17 = option("🎯 Do I need to make niyyah?", "faq_niyyah");
        // The last of the six questions; in the faq list o7 comes after it, so the way back closes
        // the menu.
        const QAOption o18 = option("🕋 Jumu'ah during travel?", "faq_jumuah");
        // The only option of the six answers below faq. It stands there in place of o7, so the
        // reader gets the question menu again and not the greeting, as in faq, faq_imam, faq.
        const QAOption o19 = option("⬅️ More questions", "faq");
        // The greeting has to stay first, because find() falls back to first() for an unknown id,
        // and first() needs a list that is not empty. The order of the other nodes matters only if
        // an id occurs twice, where the earlier one wins. The options are copied into the nodes,
        // which is cheap since QString shares its data until it is changed.
        return QList<QANode>{
            node("start", R"qa(Assalamu Alaikum! 👋

I can help you understand the rules of **Qasr** (shortening) and **Jam'u** (combining) prayers while traveling, based on the Quran, Sunnah, and the four schools of jurisprudence.

What would you like to know?)qa",
                {o0, o1, o2, o3, o4, o5}),
            node("distance_check", R"qa(**Minimum Travel Distance 📍**

The majority of scholars (Shafi'i, Maliki, Hanbali) agree the minimum distance is approximately **81 km (48 miles)**, known as **marhalatain** (two stages of travel).

📖 This is derived from the hadith of two Companions (RA), who defined the travel distance as the equivalent of two days' journey.

📚 **Reference**: *al-Mughni*, Vol. 2, p. 52; *al-Majmu'*, Vol. 4, p. 330

👆 Use the **distance checker** at the top of this screen to see if you qualify based on your current GPS location!)qa",
                {o6, o7}),
            node("distance_diff", R"qa(**Differences on Travel Distance 📍**

While 81 km is the majority view, there are some differences:

🟢 **Hanafi**: Many Hanafi scholars define the minimum as **3 days' journey** by foot (~77–96 km). This is derived from hadiths describing a journey of three days, used by early Hanafi jurists to define safar (travel).
📚 *Bada'i' al-Sana'i'*, Vol. 1, p. 91; *al-Mabsut*, Vol. 1, p. 239

🔵 **Shafi'i / Maliki / Hanbali**: Two **marhalah** (stages) ≈ **81 km**
📚 *al-Majmu'*, Vol. 4, p. 330

🟡 **Another View**: No fixed distance - any journey that is customarily called "travel" qualifies.
📚 *Majmu' al-Fatawa*, Vol. 24, pp. 12-13

⚖️ The **safest position** is to use 81 km as a guideline, as this is the strongest consensus.)qa",
                {o7}),
            node("qasr_rules", R"qa(**Qasr (Shortening Prayers) ✂️**

Allah ﷻ says:

📖 *"And when you travel throughout the land, there is no blame upon you for shortening the prayer."*
- **Surah an-Nisa' 4:101**

A Companion (RA) asked the Prophet ﷺ about this verse, and he said:
*"It is a charity that Allah has given to you, so accept His charity."*
📚 **Sahih Muslim #686**

**What to shorten**:
• **Dhuhr**: 4 rak'ah → **2 rak'ah**
• **Asr**: 4 rak'ah → **2 rak'ah**
• **Isha**: 4 rak'ah → **2 rak'ah**

⚠️ **Fajr** (2 rak'ah) and **Maghrib** (3 rak'ah) are **never shortened** - there is *ijma'* (consensus) on this.
📚 *al-Ijma'*, #48)qa",
                {o8, o9, o7}),
            node("qasr_obligation", R"qa(**Is Qasr Obligatory or Optional? ⚖️**

This differs by madhab:

🟢 **Hanafi**: Qasr is **wajib** (obligatory). A traveler who prays 4 rak'ah has committed a sin, though the prayer is valid if they sat for tashahhud after the 2nd rak'ah.
📚 *Bada'i' al-Sana'i'*, Vol. 1, p. 91

🔵 **Shafi'i**: Qasr is **permissible** (ja'iz), not obligatory. The traveler may choose to pray 2 or 4, but 2 is preferred.
📚 *al-Majmu'*, Vol. 4, p. 339

🟡 **Maliki**: The dominant (*mashhur*) Maliki view is that Qasr is **Wajib** (obligatory). A traveler who prays 4 rak'ah without a valid excuse has sinned. A minority opinion within the school holds it is Sunnah Mu'akkadah.
📚 *al-Sharh al-Kabir*, Vol. 1, p. 361

🟣 **Hanbali**: Qasr is **preferred** over praying in full, but both are valid.
📚 *al-Mughni*, Vol. 2, p. 53

📖 A Companion (RA) reported: *"The prayer was prescribed as two rak'ah, then the prayer for travel remained as it was, and the prayer for the resident was made complete."*
📚 **Sahih al-Bukhari #1090, Sahih Muslim #685**)qa",
                {o7}),
            node("sunnah", R"qa(**Sunnah Prayers While Traveling 🤲**

A Companion (RA) narrated:
*"I accompanied the Messenger of Allah ﷺ, and he never prayed more than two rak'ah during travel. The same was the practice of the Caliphs after him."*
📚 **Sahih al-Bukhari #1102**

**What to keep praying:**
• ✅ **Fajr Sunnah** (2 rak'ah) - the Prophet ﷺ never left these, even while traveling
📚 Sahih Muslim #724 - A Companion (RA): *"He ﷺ was never more regular with any voluntary prayer than the two rak'ah before Fajr."*

• ✅ **Witr** - the Prophet ﷺ prayed it on his camel while traveling. **Note for Hanafi**: Witr is **Wajib** (obligatory) and must not be skipped.
📚 Sahih al-Bukhari #999; *Bada'i' al-Sana'i'*, Vol. 1, p. 271

• ✅ **Tahajjud / Night prayer** - recommended if possible

**What may be skipped:**
• Dhuhr Sunnah (4 before, 2 after)
• Asr Sunnah (4 before)
• Isha Sunnah (2 after)

📚 *Sharh Sahih Muslim*, Vol. 5, p. 196)qa",
                {o7}),
            node("jamu_rules", R"qa(**Jam'u (Combining Prayers) 🔗**

A Companion (RA) reported:
*"The Prophet ﷺ during the expedition of Tabuk would combine Dhuhr with Asr, and Maghrib with Isha."*
📚 **Sahih Muslim #706**

**What can be combined:**
• **Dhuhr + Asr** together
• **Maghrib + Isha** together

**Two types:**
• **Jam' Taqdeem** - Pray both at the earlier time
• **Jam' Ta'kheer** - Pray both at the later time

⚠️ **Important**: The **Hanafi** madhab does **not** allow Jam'u while traveling, except at Arafah and Muzdalifah during Hajj.
📚 *al-Mabsut*, Vol. 1, p. 149)qa",
                {o10, o11, o7}),
            node("jamu_conditions", R"qa(**Conditions for Valid Jam'u 📋**

(Shafi'i, Maliki, Hanbali views)

**1. Niyyah (intention)**
Make intention to combine before completing the first prayer's salam. For **Jam' Ta'kheer** (delaying both to the later time), the niyyah must be formed while still within the *first* prayer's time window - it cannot be made after that window has ended.
📚 *al-Majmu'*, Vol. 4, p. 377

**2. Order (tartib)**
Pray in order: Dhuhr before Asr, Maghrib before Isha.
📚 Agreed upon by all who permit Jam'u

**3. Continuity (muwalah)**
No long gap between the two prayers. A brief rest is acceptable.
📚 *al-Hawi al-Kabir*, Vol. 2, p. 354

**4. The travel must still be ongoing**
If you have reached your destination and settled, some scholars restrict combining.
📚 *Rawdah al-Talibin*, Vol. 1, p. 395

**5. Wudu for both prayers**
You must have valid wudu for each prayer.)qa",
                {o7}),
            node("hanafi_jamu", R"qa(**The Hanafi Position on Jam'u 🟢**

Hanafi scholars interpret the hadith of a Companion (RA) about combining in Madinah as **jam' soori** (apparent combining):

*"The Prophet ﷺ combined Dhuhr and Asr, and Maghrib and Isha in Madinah, without rain or fear."*
📚 **Sahih Muslim #705**

**Hanafi interpretation**: He ﷺ prayed Dhuhr at its **latest time** and Asr at its **earliest time**, making it appear as if they were combined - but each was prayed within its own window.
📚 *Sharh Ma'ani al-Athar*, Vol. 1, p. 160

**Exception**: Hanafis do allow combining at:
• **Arafah** - Dhuhr + Asr (Jam' Taqdeem)
• **Muzdalifah** - Maghrib + Isha (Jam' Ta'kheer)
📚 *Bada'i' al-Sana'i'*, Vol. 2, p. 131

This is based on the explicit practice of the Prophet ﷺ during Hajj.
📚 **Sahih Muslim #1218** (the long hadith of Hajj))qa",
                {o7}),
            node("duration", R"qa(**How Long Can I Shorten? ⏰**

This depends on your madhab:

🟢 **Hanafi**: Up to **14 days** (not counting the day of arrival). If you **intend** to stay 15+ days, pray full from the start.
📚 *Bada'i' al-Sana'i'*, Vol. 1, p. 97

🔵 **Shafi'i**: Up to **4 days** (not counting arrival and departure). If you intend more, pray full.
📚 *al-Majmu'*, Vol. 4, p. 355
Based on the Prophet ﷺ staying in Makkah after the Conquest, shortening for 4 days.
📚 **Sahih al-Bukhari #1080, Sunan Abu Dawud #1229**

🟡 **Maliki**: Up to **4 days** (not counting arrival and departure).
📚 *Mukhtasar*, chapter on Qasr

🟣 **Hanbali**: Up to **4 days**. If you intend more, pray full from arrival.
📚 *al-Mughni*, Vol. 2, p. 65)qa",
                {o12, o7}),
            node("unsure_duration", R"qa(**Unsure About Duration? 🤔**

If you don't have a firm plan:

🟢 **Hanafi**: Continue shortening **indefinitely** as long as you never firmly intend to stay 15 days. The moment you make a firm niyyah to stay 15+, you pray full.
📚 *al-Durr al-Mukhtar*, Vol. 2, p. 131

🔵 **Shafi'i**: Continue shortening up to **18 days** without a firm intention, after which pray full.
📚 *al-Majmu'*, Vol. 4, p. 358 - based on the Prophet ﷺ staying in Makkah for 18 days during the Conquest and shortening.
📚 **Sunan Abu Dawud #1230**

🟣 **Hanbali**: If you have **no firm intention** of a staying duration, continue shortening **indefinitely** - there is no fixed day limit, as long as you have not settled with a firm niyyah to remain.
📚 *al-Mughni*, Vol. 2, p. 65

🟡 **Maliki**: If truly uncertain, you may continue shortening. But if it becomes likely you'll stay long, you should pray full.
📚 *al-Sharh al-Kabir*, Vol. 1, p. 367

⚖️ **Practical advice**: If in doubt, consult a local scholar familiar with your circumstances.)qa",
                {o7}),
            node("faq", R"qa(**Common Questions ❓**

Select a question:)qa",
                {o13, o14, o15, o16, o17, o18, o7}),
            node("faq_transport", R"qa(**Does Method of Travel Matter? 🚗**

No! The **distance** is what matters, not the mode of transport.

📖 The Companions traveled by camel, horse, and on foot. Today's car, bus, train, and plane are analogous - the ruling extends to all.

📚 *al-Mughni*, Vol. 2, p. 54:
*"What matters is the distance of the journey, not the speed or mode of travel."*

The 81 km threshold is based on the classical **marhalatain** (two stages), which scholars calculated as approximately 4 **burud** (16 farsakh).
📚 *al-Majmu'*, Vol. 4, p. 332)qa",
                {o19}),
            node("faq_own_city", R"qa(**Can I Do Qasr in My Own City? 🏠**

No. All four madhabs agree that Qasr only begins once you have **clearly departed** from the populated areas of your city.

📚 *al-Mughni*, Vol. 2, p. 55:
*"The traveler begins shortening when he has left the buildings of his town."*

**You cannot shorten:**
• Within your home city/town
• At your workplace, even if far, if you commute daily
• At a second home you frequently use

📖 A Companion (RA) reported:
*"The Prophet ﷺ prayed Dhuhr as four rak'ah in Madinah, and prayed Asr in Dhul-Hulayfah as two rak'ah."*
📚 **Sahih al-Bukhari #1089**

Dhul-Hulayfah is about 10 km from the center of Madinah - he ﷺ only shortened after leaving the city.)qa",
                {o19}),
            node("faq_imam", R"qa(**Praying Behind a Resident Imam 🕌**

If a traveler prays behind a resident (muqeem) imam, **all four madhabs agree** the traveler must complete the full 4 rak'ah.

📖 A Companion (RA) was asked about a traveler who catches part of the imam's prayer. He said:
*"He prays four rak'ah."*
📚 **Musannaf Ibn Abi Shaybah #8193**

📖 A Follower said:
*"I asked a Companion: 'I am in Makkah and I don't pray with the imam.' He said: 'That is the Sunnah of the Prophet ﷺ.' Meaning: pray two. But if you pray with them, pray four."*
📚 **Sahih Muslim #688**

⚖️ **Practical tip**: If you're a traveler and the congregation is praying 4 rak'ah, join them and pray the full prayer.)qa",
                {o19}),
            node("faq_plane", R"qa(**Praying on a Plane ✈️**

📖 The Prophet ﷺ used to pray voluntary prayers on his riding animal, facing wherever it turned.
📚 **Sahih al-Bukhari #1104, Sahih Muslim #700**

**Guidelines:**

1. ✅ **Shorten** 4-rak'ah prayers to 2 (you're traveling)
2. ✅ **Combine** Dhuhr+Asr or Maghrib+Isha if times overlap during the flight
3. 🧭 **Face the Qibla** if possible; if not, pray in whatever direction you can
4. 🪑 **Pray seated** if standing is not possible - scholars allow this due to necessity
📚 *al-Majmu'*, Vol. 4, p. 398

💡 **Best practice**: If your flight covers multiple prayer times, combine before boarding. Many airports have prayer rooms (musallas).

📚 The Islamic Fiqh Council (OIC) has confirmed these rulings in Resolution #52 (6/3))qa",
                {o19}),
            node("faq_niyyah", R"qa(**Do I Need to Make Niyyah for Qasr? 🎯**

🟢 **Hanafi**: No separate niyyah is needed. Qasr is the **default** for a traveler - you automatically pray 2.
📚 *Bada'i' al-Sana'i'*, Vol. 1, p. 91

🔵 **Shafi'i**: **Yes**, you must intend Qasr at the beginning of the prayer (at the opening takbir). Without niyyah for Qasr, you must pray 4.
📚 *al-Majmu'*, Vol. 4, p. 346

🟡 **Maliki**: No separate niyyah needed for Qasr itself, but you must have the general intention of travel.
📚 *al-Sharh al-Kabir*, Vol. 1, p. 363

🟣 **Hanbali**: Similar to Shafi'i - niyyah for Qasr should be made at the start of the prayer.
📚 *al-Mughni*, Vol. 2, p. 60

📖 The Prophet ﷺ said: *"Actions are but by intentions."*
📚 **Sahih al-Bukhari #1, Sahih Muslim #1907**)qa",
                {o19}),
            node("faq_jumuah", R"qa(**Jumu'ah (Friday Prayer) During Travel 🕋**

📖 A Companion (RA) said:
*"The traveler is not obligated to pray Jumu'ah."*
📚 **Musannaf Ibn Abi Shaybah #5178**

**Rulings by madhab:**

🟢 **Hanafi**: Jumu'ah is **not obligatory** on a traveler. If the traveler prays Jumu'ah with the congregation, it is valid and replaces Dhuhr.
📚 *al-Mabsut*, Vol. 2, p. 24

🔵 **Shafi'i**: Not obligatory, but if the traveler attends, it is valid.
📚 *al-Majmu'*, Vol. 4, p. 485

🟡 **Maliki / 🟣 Hanbali**: Same view - not obligatory, but attending is rewarded.

📖 The Prophet ﷺ traveled during Hajj on a Friday and prayed Dhuhr shortened (2 rak'ah) at Arafah, not Jumu'ah.
📚 **Sahih Muslim #1218** (the Farewell Hajj hadith); **Sahih al-Bukhari #1664**

⚖️ **Practical tip**: If you're near a masjid, attend Jumu'ah. Otherwise, pray Dhuhr shortened (2 rak'ah).)qa",
                {o19}),
        };
    }();
    // Has to stay a reference to the static list. With a returned copy, find() would give its
    // caller a reference into a list that is destroyed as find() ends.
    return tree;
}
