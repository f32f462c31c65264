/*
 * Keeps one table of address forms, each row pairing a raw attribute text with what the browser
 * makes of it and a verdict on keeping it. The refused rows come first, by scheme, host, drive
 * letter and climbing path, and the kept rows follow. ORIGIN stands in both the raw and the
 * resolved text, so a host put in for it has to go into both. The table is built on the first call
 * and shared by const reference, so a caller that swaps in a host works on its own copy.
 */
#include "tests/support/PeerAddresses.h"

namespace PeerAddresses {

// Raw values keep their character references undecoded, as they would stand in HTML, so a check on
// the scheme has to decode them first. In java&#x09;script&colon;alert(1) the references give a
// tab and a colon, the URL parser drops the tab, and javascript:alert(1) is left. The resolved
// column is not a URL in every row: some rows end in dots where the rest is cut, and others hold
// words such as "nothing" or "the page itself", so a plain string comparison does not fit them
// all.
const QList<PeerAddress> &all()
{
    // The page's folder lies six folders below the drive, so six climbs reach C:/ and a seventh
    // changes nothing. a/../../x.png enters a, leaves it, then leaves view and ends in Tavrin:
    // refused. a/b/../c.png ends in view/a: kept. An empty text is kept, while &Tab;&NewLine; is
    // refused although only blanks remain once it is decoded. In \x01JaVa the hex escape ends at
    // J, which is no hex digit; a letter from A to F in that place would become part of the
    // escape.
    static const QList<PeerAddress> forms = {
        // Script and data.
        {"script", "javascript:alert(1)", "javascript:alert(1)", false},
        {"script, capitals, blanks in front", " \x01JaVaScRiPt:alert(1)", "javascript:alert(1)", false},
        {"script split by a tab", "java\tscript:alert(1)", "javascript:alert(1)", false},
        {"script behind references", "java&#x09;script&colon;alert(1)", "javascript:alert(1)", false},
        {"script behind a decimal reference", "&#106;avascript:alert(1)", "javascript:alert(1)", false},
        {"script behind a named tab", "java&Tab;script:alert(1)", "javascript:alert(1)", false},
        {"vbscript", "vbscript:msgbox(1)", "vbscript:msgbox(1)", false},
        {"data", "data:text/html,<script>x()</script>", "data:text/html,...", false},
        {"data picture", "data:image/png;base64,iVBORw0KGgo=", "data:image/png;base64,...", false},
        {"file", "file:///C:/Windows/win.ini", "file:///C:/Windows/win.ini", false},
        {"file behind a reference", "fil&#101;:///etc/passwd", "file:///etc/passwd", false},
        {"ftp", "ftp://ORIGIN/x.png", "ftp://ORIGIN/x.png", false},
        {"web without a host", "http:/x.png", "http://x.png/ (host x.png)", false},
        {"web with a backslash host", "http:\\\\ORIGIN\\x.png", "http://ORIGIN/x.png", false},
        // Hosts: UNC on Windows.
        {"unc", "\\\\ORIGIN\\share\\x.png", "file://ORIGIN/share/x.png", false},
        {"host path", "//ORIGIN/share/x.png", "file://ORIGIN/share/x.png", false},
        {"slash and backslash", "/\\ORIGIN/share/x.png", "file://ORIGIN/share/x.png", false},
        {"unc by &sol;", "&sol;&sol;ORIGIN/share/x.png", "file://ORIGIN/share/x.png", false},
        {"unc by &bsol;", "&bsol;&bsol;ORIGIN\\share\\x.png", "file://ORIGIN/share/x.png", false},
        {"unc by &sol;&bsol;", "&sol;&bsol;ORIGIN/share/x.png", "file://ORIGIN/share/x.png", false},
        {"unc by numeric references", "&#47;&#x2F;ORIGIN/share/x.png", "file://ORIGIN/share/x.png", false},
        // Drive letters in any spelling.
        {"drive", "C:\\Windows\\win.ini", "file:///C:/Windows/win.ini", false},
        {"drive with a bar", "c|/Users/Public/x.png", "file:///c:/Users/Public/x.png", false},
        {"drive by &vert;", "C&vert;/Users/Public/x.png", "file:///C:/Users/Public/x.png", false},
        {"drive by &verbar;", "C&verbar;/Users/Public/x.png", "file:///C:/Users/Public/x.png", false},
        {"drive by &VerticalLine;", "C&VerticalLine;/Users/Public/x.png", "file:///C:/Users/Public/x.png", false},
        {"drive by &colon;", "C&colon;/Users/Public/x.png", "file:///C:/Users/Public/x.png", false},
        {"drive percent-encoded", "C%7C/Users/Public/x.png", "file:///C:/Users/Public/x.png", false},
        {"drive behind a tab", " C&#x09;|/x.png", "file:///C:/x.png", false},
        {"drive after a slash", "/C:/Windows/win.ini", "file:///C:/Windows/win.ini", false},
        {"drive after a backslash", "\\C:\\Windows\\win.ini", "file:///C:/Windows/win.ini", false},
        {"bar drive after a slash", "/c|/Windows/win.ini", "file:///c:/Windows/win.ini", false},
        {"drive after a blank and a slash", " /C:/x", "file:///C:/x", false},
        // Path-absolute and climbing.
        {"path-absolute", "/Windows/win.ini", "file:///C:/Windows/win.ini", false},
        {"path-absolute by &sol;", "&sol;Windows/win.ini", "file:///C:/Windows/win.ini", false},
        {"climbing", "../../../../../../../Windows/win.ini", "file:///C:/Windows/win.ini", false},
        {"climbing by &period;", "&period;&period;/&period;&period;/&period;&period;/&period;&period;/&period;&period;/"
                                 "&period;&period;/x.png",
         "file:///C:/x.png", false},
        {"climbing percent-encoded", "%2e%2e/%2E%2e/.%2e/%2e./../../x.png", "file:///C:/x.png", false},
        {"climbing after a name", "a/../../x.png", "file:///C:/Users/u/AppData/Roaming/Tavrin/x.png", false},
        {"climbing by three dots", ".../x.png", "file:///C:/Users/u/AppData/Roaming/Tavrin/view/.../x.png, a folder up on Windows", false},
        {"climbing by a backslash", "a\\..\\..\\x.png", "file:///C:/Users/u/AppData/Roaming/Tavrin/x.png", false},
        {"attribute breaking out", "http://ORIGIN/a.png\" onerror=\"x()", "http://ORIGIN/a.png%22...", false},
        {"references only", "&Tab;&NewLine;", "the page itself", false},
        // Kept.
        {"web", "http://ORIGIN/a.png?t=1", "http://ORIGIN/a.png?t=1", true},
        {"secure web, capitals", "HTTPS://ORIGIN/a.png", "https://ORIGIN/a.png", true},
        {"web with a reference in the query", "https://ORIGIN/?a=1&amp;b=2", "https://ORIGIN/?a=1&b=2", true},
        {"web with a port and user", "https://u@ORIGIN:8443/a", "https://u@ORIGIN:8443/a", true},
        {"relative name", "x.png", "file:///C:/Users/u/AppData/Roaming/Tavrin/view/x.png", true},
        {"relative path", "images/a/b.png", "file:///C:/Users/u/AppData/Roaming/Tavrin/view/images/a/b.png", true},
        {"relative path climbing back", "a/b/../c.png", "file:///C:/Users/u/AppData/Roaming/Tavrin/view/a/c.png",
         true},
        {"relative query", "?x=1", "file:///C:/Users/u/AppData/Roaming/Tavrin/view/chat.html?x=1", true},
        {"virtual team and company", "vt1^C2", "file:///C:/Users/u/AppData/Roaming/Tavrin/view/vt1%5EC2", true},
        {"photo file id", "group1/M00/00/01/wKgBZ1.png",
         "file:///C:/Users/u/AppData/Roaming/Tavrin/view/group1/M00/00/01/wKgBZ1.png", true},
        {"empty", "", "nothing", true},
    };
    // The list is static, so the reference stays good after the return and every later call gives
    // the same rows.
    return forms;
}

} // namespace PeerAddresses
