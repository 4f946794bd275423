// The material detail page and its edit form: the functions the hub calls and the commands it serves.
"use strict";

var detail = { tags: [], files: [], growth: false, materialPath: "", selectUuids: [], catalogList: [],
               downloadUuids: [] };

function setMaterialPath(address) { detail.materialPath = address; return ""; }
function setContentId(id) { qvSetText("contentId", id); return ""; }
function getContentId() { return qvGetText("contentId"); }
function setTitle(text) { qvSetValue("title", text); return ""; }
function getTitle() { return qvGetText("title"); }
function setLocalTitle(text) { qvSetValue("localTitle", text); return ""; }
function getLocalTitle() { return qvGetText("localTitle"); }
function setCreatedTool(text) { qvSetText("createdTool", text); return ""; }
function getCreatedTool() { return qvGetText("createdTool"); }
function setMaterialType(text) { qvSetText("materialType", text); return ""; }
function setThumbnailPath(address) { qvSetImage("thumbnail", address); return ""; }
function setMovieThumbnailPath(address) { qvSetImage("movieThumbnail", address); return ""; }
function setLead(text) { qvSetValue("lead", text); return ""; }
function getLead() { return qvGetText("lead"); }
function setDescription(text) { qvSetValue("description", text); return ""; }
function getDescription() { return qvGetText("description"); }
function setTempSavedIcon(flag) { qvShow("tempSavedIcon", flag === "1"); return ""; }
function setUploadedIcon(flag) { qvShow("uploadedIcon", flag === "1"); return ""; }
function setGrowthId(id) { qvSetText("growthId", id); return ""; }
function setMode(mode) { qvSetMode.apply(null, arguments); return ""; }
function setUpdateHistory(text) { qvSetValue("updateHistory", text); return ""; }
function getUpdateHistory() { return qvGetText("updateHistory"); }
function setVersion(first, second) { qvSetText("version1", first); qvSetText("version2", second); return ""; }
// The third cell comes escaped for HTML; shown as text it must read as the original, so it is unescaped
// by the parser of a detached text area, which never runs or inserts markup.
function setMaterialGroup(c1, c2, c3, c4) {
    var area = document.createElement("textarea");
    area.innerHTML = c3 === undefined ? "" : String(c3);
    qvAddRow("groups", [c1, c2, area.value, c4]);
    return "";
}
function setMaterialNumber(number) { qvSetText("materialNumber", number); return ""; }
function addTag(tag) {
    if (detail.tags.indexOf(tag) < 0) {
        detail.tags.push(tag);
        var item = document.createElement("li");
        item.textContent = tag;
        document.getElementById("tags").appendChild(item);
    }
    return "";
}
function clearTagList() {
    detail.tags = [];
    document.getElementById("tags").textContent = "";
    return "";
}
function getTagList() { return qvCommaList(detail.tags); }
function getDescriptionFileList() { return qvCommaList(detail.files); }
function setGrowth(flag) { detail.growth = flag === "1"; qvShow("growthSwitch", detail.growth); return ""; }
function getGrowth() { return detail.growth ? "1" : "0"; }
function goJudge() { qvSend("detailMaterial"); return ""; }

// The shared detail commands pull these one index at a time.
function getSelectUuids(index) { return detail.selectUuids[Number(index)] || ""; }
function getCatalogList(index) { return detail.catalogList[Number(index)] || ""; }
function getDownloadUuids(index) { return detail.downloadUuids[Number(index)] || ""; }
function setFaceTitle(text) { qvSetText("faceTitle", text); return ""; }
function setFaceGroup(first, second) { qvSetText("faceGroup", [first, second].join(" ")); return ""; }

// The image the hub copied into the material folder, as a path relative to it.
function imageInserted(relative) {
    detail.files.push(relative);
    var item = document.createElement("li");
    item.textContent = relative;
    document.getElementById("images").appendChild(item);
    return "";
}

function selectImage() { qvSend("selectImage", { callback: "imageInserted" }); }

window.addEventListener("load", function () {
    qvBindButtons();
    var insert = document.getElementById("insertImage");
    if (insert) insert.addEventListener("click", selectImage);
    qvSend("initializeMaterialDetail");
});
