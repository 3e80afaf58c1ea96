// Injected into every page and frame at document creation. The viewer has to
// know the focused link the moment a navigation starts, so the page reports
// it ahead of time: the element position of the focused link, -1 while the
// focus is inside a frame (the popup), 0 otherwise.
(function () {
    'use strict';
    if (window.__normarisFocusTracker)
        return;
    window.__normarisFocusTracker = true;

    var PREFIX = '\u0001normaris-focus:';
    var INVALID_LINK = '\u0001normaris-invalid-link:';

    function report(value) {
        console.log(PREFIX + value);
    }

    // A link the browser cannot parse (one holding %00, say) would be
    // dropped on a blank page without the viewer being asked; the viewer
    // refuses it instead, and the page stays.
    document.addEventListener('click', function (event) {
        var link = linkAround(event.target);
        if (!link || !link.hasAttribute('href'))
            return;
        var href = link.getAttribute('href');
        try {
            new URL(href, document.baseURI);
        } catch (e) {
            event.preventDefault();
            console.log(INVALID_LINK + href);
        }
    }, true);

    if (window.top !== window) {
        // Whatever happens in a frame: the focus is in the frame now.
        var inFrame = function () { report(-1); };
        document.addEventListener('focusin', inFrame, true);
        document.addEventListener('mousedown', inFrame, true);
        document.addEventListener('click', inFrame, true);
        return;
    }

    // Index in the list of all elements in document order.
    function position(element) {
        return Array.prototype.indexOf.call(document.getElementsByTagName('*'), element);
    }

    function linkAround(node) {
        for (; node && node.nodeType === 1; node = node.parentNode) {
            if (node.tagName === 'A')
                return node;
        }
        return null;
    }

    function current() {
        var element = document.activeElement;
        if (!element)
            return 0;
        if (element.tagName === 'IFRAME')
            return -1;
        if (element.tagName === 'A')
            return position(element);
        return 0;
    }

    // A new page starts without a focused link.
    report(0);
    document.addEventListener('focusin', function () { report(current()); }, true);
    document.addEventListener('focusout', function () {
        // activeElement is only settled once the focus change is complete.
        setTimeout(function () { report(current()); }, 0);
    }, true);
    // Without an active window no focus event fires; a clicked link counts
    // as focused all the same.
    document.addEventListener('click', function (event) {
        var link = linkAround(event.target);
        report(link ? position(link) : current());
    }, true);
})();
