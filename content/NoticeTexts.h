#ifndef PARLIX_NOTICETEXTS_H
#define PARLIX_NOTICETEXTS_H

#include <QString>

class CustomerServiceNotice;

// The one-line notices that JSON-bodied and customer-service messages show
// in place of a body: each comes as the chat HTML of the body, with every
// name and file name escaped, and as the plain text of the summary.
class NoticeTexts
{
public:
    NoticeTexts() = delete;

    struct Text
    {
        QString html;   // the message body
        QString plain;  // the summary
    };

    // A customer-service session notice. agent: the own user serves the
    // session; own: the notice comes from the own user. Notices and close
    // types the session protocol does not name give empty texts.
    static Text customerServiceNotice(const CustomerServiceNotice &notice, bool agent, bool own,
                                      const QString &senderNickName);
    // A recalled message: the own recall, or the sender's nick name in quotes.
    static Text recallNotice(bool own, const QString &senderNickName);
    // A red packet taken by the own user or by the sender.
    static Text redPacket(bool own, const QString &senderNickName);
    // An offline file received: by the own user, or by the peer, who is then
    // told the file's name and size text.
    static Text offlineFileReceived(bool own, const QString &fileName, const QString &sizeText);
    // lead, then the file name in double quotes and the size text in
    // parentheses: lead + "\"" + fileName + "\"(" + sizeText + ")".
    static Text quotedFileNotice(const QString &lead, const QString &fileName, const QString &sizeText);
};

#endif
