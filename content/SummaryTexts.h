#ifndef PARLIX_SUMMARYTEXTS_H
#define PARLIX_SUMMARYTEXTS_H

#include <QString>

class ContactBaseData;
class MessageDAO;
class MessageData;

// The short texts of a message besides its HTML: the sender's shown name and
// its colour, the one-line summary of the recent-contact list, and the grey
// tip that kinds without text (voice, video, card, location, files) show in
// place of a body. No state.
class SummaryTexts
{
public:
    SummaryTexts() = delete;

    static const QString kOwnNameColor;    // sender line of the own user
    static const QString kPeerNameColor;   // sender line of a one-to-one peer
    static const QString kBurnSummary;     // summary of a burn-after-reading message
    static const QString kNameSeparator;   // between a sender's name and the summary

    // The translated name of a display type without text; empty for a type
    // that has none.
    static QString kindName(int type);
    // Remark, else the card's nick name, else the card's name, else the user
    // part of the JID, else the empty text.
    static QString getSenderDisplayName(const ContactBaseData &contact);
    // For the kinds with a tip: writes body (the tip), sender, titleColor and
    // summary and returns true; the caller stores the message when it should.
    // Other kinds are left alone (false).
    static bool handleKindTipMessage(MessageData &message);
    // The grey tip span alone for the kind name.
    static QString buildKindTipText(const MessageData &message, const QString &kindName);
    // A message holding only the time, chat kind and summary of a stored row.
    static MessageData getMessageSummary(const MessageDAO &row);
    // The summary line of a JSON-bodied message from the short text its kind
    // handler left.
    static QString buildJsonSummaryText(const MessageData &message, const QString &summary);
};

#endif
