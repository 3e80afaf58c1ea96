// Injected into every top-level page. A page opened from the list of the
// topics that cite another one ("?verweis=K-ID", K counting that page's
// links to ID from the top) scrolls to that link and outlines it until the
// reader clicks, types or prints, so the citation is seen at once. The link is not
// focused: a popup link would open its preview over the text.
(function () {
    'use strict';
    var found = /\?verweis=(\d+)-([^?#&]+)$/.exec(location.href);
    if (!found)
        return;
    var wanted = parseInt(found[1], 10);
    var cited;
    try {
        cited = decodeURIComponent(found[2]);
    } catch (e) {
        return;
    }
    var PREFIX = 'normaris://topic/';

    function targetOf(href) {
        var question = href.lastIndexOf('?');
        if (question >= 0)
            href = href.substring(0, question);
        if (href.substring(0, PREFIX.length).toLowerCase() === PREFIX)
            href = href.substring(PREFIX.length);
        try {
            return decodeURIComponent(href);
        } catch (e) {
            return href;
        }
    }

    function show() {
        var links = document.getElementsByTagName('a');
        var seen = 0;
        for (var i = 0; i < links.length; ++i) {
            var href = links[i].getAttribute('href');
            if (href === null || targetOf(href) !== cited || ++seen < wanted)
                continue;
            var link = links[i];
            link.scrollIntoView({block: 'center'});
            var before = link.style.outline;
            link.style.outline = '2px solid #e8a000';
            var done = function () {
                link.style.outline = before;
                document.removeEventListener('mousedown', done, true);
                document.removeEventListener('keydown', done, true);
                window.removeEventListener('beforeprint', done);
            };
            document.addEventListener('mousedown', done, true);
            document.addEventListener('keydown', done, true);
            window.addEventListener('beforeprint', done);
            setTimeout(done, 8000);
            return;
        }
    }

    if (document.readyState === 'complete')
        show();
    else
        window.addEventListener('load', show);
})();
