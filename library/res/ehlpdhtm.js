// Special effects of the pages: the definition window of "?popup" links and
// hideAll(). Loaded by topic pages and by the pages shown in the window.
//
// A link whose address ends in "?popup" names a topic in its short form.
// Pointing at it (or giving it the keyboard focus) opens that form in a small
// frame next to the link; clicking it follows the link to the full topic.

(function () {
    "use strict";

    var inFrame = window.top !== window.self;
    var frame = null;     // the iframe, created on first use
    var owner = null;     // the link whose definition the frame shows
    var showTimer = 0;
    var hideTimer = 0;

    function isPopupLink(element) {
        return element && element.tagName === "A" && /\?popup$/i.test(element.getAttribute("href") || "");
    }

    function linkOf(target) {
        while (target && target.nodeType === 1) {
            if (target.tagName === "A")
                return target;
            target = target.parentNode;
        }
        return null;
    }

    function fullAddress(link) {
        return link.href.replace(/\?popup$/i, "");
    }

    function ensureFrame() {
        if (frame)
            return frame;
        frame = document.createElement("iframe");
        frame.id = "normarisPopup";
        frame.title = "Begriff";
        frame.setAttribute("frameborder", "0");
        frame.style.display = "none";
        frame.addEventListener("mouseenter", function () { clearTimeout(hideTimer); });
        frame.addEventListener("mouseleave", function () { scheduleHide(); });
        frame.addEventListener("load", fitFrame);
        document.body.appendChild(frame);
        return frame;
    }

    // The frame takes the height of its text, within limits.
    function fitFrame() {
        if (!frame || frame.style.display === "none")
            return;
        try {
            var doc = frame.contentDocument;
            if (doc && doc.documentElement) {
                var height = Math.min(Math.max(doc.documentElement.scrollHeight, 48), 320);
                frame.style.height = height + "px";
                place();
            }
        } catch (e) {
            // Another origin: keep the default height.
        }
    }

    // Below the link if it fits, else above; never outside the window.
    function place() {
        if (!frame || !owner)
            return;
        var rect = owner.getBoundingClientRect();
        var width = frame.offsetWidth;
        var height = frame.offsetHeight;
        var left = Math.max(8, Math.min(rect.left, document.documentElement.clientWidth - width - 8));
        var top = rect.bottom + 4;
        if (top + height > window.innerHeight && rect.top - height - 4 > 0)
            top = rect.top - height - 4;
        frame.style.left = (left + window.scrollX) + "px";
        frame.style.top = (top + window.scrollY) + "px";
    }

    function show(link) {
        clearTimeout(showTimer);
        clearTimeout(hideTimer);
        ensureFrame();
        if (owner !== link || frame.style.display === "none") {
            owner = link;
            frame.style.height = "";
            frame.style.display = "block";
            if (frame.getAttribute("src") !== link.href)
                frame.setAttribute("src", link.href);
            else
                fitFrame();
            place();
        }
    }

    function hide() {
        clearTimeout(showTimer);
        clearTimeout(hideTimer);
        if (frame)
            frame.style.display = "none";
        owner = null;
    }

    function scheduleHide() {
        clearTimeout(hideTimer);
        hideTimer = setTimeout(hide, 400);
    }

    window.hideAll = function () {
        hide();
    };

    if (inFrame) {
        // Inside the definition window: links lead the whole page on.
        document.documentElement.className += " imFenster";
        document.addEventListener("click", function (event) {
            var link = linkOf(event.target);
            if (!link || !link.href || /^javascript:/i.test(link.href))
                return;
            event.preventDefault();
            window.top.location.href = isPopupLink(link) ? fullAddress(link) : link.href;
        });
        return;
    }

    document.addEventListener("mouseover", function (event) {
        var link = linkOf(event.target);
        if (!isPopupLink(link))
            return;
        clearTimeout(hideTimer);
        clearTimeout(showTimer);
        showTimer = setTimeout(function () { show(link); }, 250);
    });

    document.addEventListener("mouseout", function (event) {
        var link = linkOf(event.target);
        if (!isPopupLink(link) || link.contains(event.relatedTarget))
            return;
        clearTimeout(showTimer);
        scheduleHide();
    });

    document.addEventListener("focusin", function (event) {
        if (isPopupLink(event.target))
            show(event.target);
    });

    document.addEventListener("focusout", function (event) {
        if (isPopupLink(event.target))
            scheduleHide();
    });

    document.addEventListener("click", function (event) {
        var link = linkOf(event.target);
        if (!isPopupLink(link)) {
            if (frame && event.target !== frame)
                hide();
            return;
        }
        event.preventDefault();
        hide();
        window.location.href = fullAddress(link);
    });

    document.addEventListener("keydown", function (event) {
        if (event.key === "Escape")
            hide();
    });

    window.addEventListener("resize", function () { place(); });
})();
