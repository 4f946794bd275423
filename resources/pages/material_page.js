// What the local material pages share: commands to the hub, and texts put into the page as text only.
"use strict";

// A command reaches the hub as a navigation that the bridge cancels: "callzel://name/key/value/...".
function qvSend(command, parameters) {
    var url = "callzel://" + command;
    var keys = parameters ? Object.keys(parameters) : [];
    for (var i = 0; i < keys.length; i++)
        url += "/" + encodeURIComponent(keys[i]) + "/" + encodeURIComponent(String(parameters[keys[i]]));
    window.location.href = url;
}

// Whatever the hub or an archive gives, the page shows it as text, never as markup.
function qvSetText(id, text) {
    var element = document.getElementById(id);
    if (element) element.textContent = text === undefined || text === null ? "" : String(text);
}

function qvGetText(id) {
    var element = document.getElementById(id);
    if (!element) return "";
    return "value" in element ? element.value : element.textContent;
}

function qvSetValue(id, text) {
    var element = document.getElementById(id);
    if (!element) return;
    if ("value" in element) element.value = text === undefined || text === null ? "" : String(text);
    else element.textContent = text === undefined || text === null ? "" : String(text);
}

function qvSetImage(id, address) {
    var element = document.getElementById(id);
    if (element) {
        element.src = address || "";
        element.hidden = !address;
    }
}

function qvShow(id, shown) {
    var element = document.getElementById(id);
    if (element) element.hidden = !shown;
}

// A list answer: fields joined by commas, each quoted with its quotes doubled.
function qvCommaList(values) {
    return values.map(function (v) { return '"' + String(v).replace(/"/g, '""') + '"'; }).join(",");
}

// One row of four cells, each set as text.
function qvAddRow(tableId, cells) {
    var table = document.getElementById(tableId);
    if (!table) return;
    var row = document.createElement("tr");
    for (var i = 0; i < cells.length; i++) {
        var cell = document.createElement("td");
        cell.textContent = cells[i] === undefined || cells[i] === null ? "" : String(cells[i]);
        row.appendChild(cell);
    }
    table.appendChild(row);
}

// Buttons name their command in data-command.
function qvBindButtons() {
    var buttons = document.querySelectorAll("[data-command]");
    for (var i = 0; i < buttons.length; i++) {
        buttons[i].addEventListener("click", function (event) {
            qvSend(event.currentTarget.getAttribute("data-command"));
        });
    }
}

var qvModes = {};

function qvSetMode() {
    for (var i = 0; i < arguments.length; i++) {
        qvModes[arguments[i]] = true;
        document.body.classList.add("mode-" + arguments[i]);
    }
}

function initializeComplete() {
    document.body.classList.add("ready");
    return "";
}

// Called after a sign-in.
function afterLogin() {
    return "";
}
