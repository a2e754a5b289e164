/*
 * Saves every site field the wizard can change when the snapshot is built, and Restore writes
 * those saved values back into a site. The snapshot holds values rather than references to the
 * site, so edits made through the wizard do not reach it. The start addresses and web actions are
 * saved as the text of one site entry and rebuilt from it. The remaining fields are copied one by
 * one through the site's setters.
 */
#include "app/SiteWizardSnapshot.h"

namespace quillon {

// listsText_ wraps the attribute text of the start URLs and web actions in an empty "<site ...>"
// element, which is the form ApplyAttributesFromText reads back in Restore.
TSiteWizardSnapshot::TSiteWizardSnapshot(const TSite& site)
    : listsText_("<site" + site.StartURLs().AttributesText() + site.WebActions().AttributesText() +
                 ">\r\n</site>\r\n"),
      rules_(site.Filters().Items()),
      advancedFiltering_(site.AdvancedFiltering()),
      advancedExpression_(site.AdvancedExpression()),
      name_(site.Name()),
      folder_(site.Folder()),
      multiPagesFile_(site.MultiPagesFile()),
      siteType_(site.SiteType()),
      login_(site.Login()),
      authPrompt_(site.AuthPrompt()),
      useLoginUrl_(site.UseLoginUrl()),
      loginUrl_(site.LoginUrl()),
      userName_(site.UserName()),
      password_(site.Password()),
      httpLogin_(site.HttpLogin()),
      fileTypes_(site.FileTypes()),
      maxFileSize_(site.MaxFileSize()),
      minFileSize_(site.MinFileSize()),
      primaryOnlySubs_(site.PrimaryOnlySubs()),
      graphicServers_(site.GraphicServers()),
      primaryDepth_(site.PrimaryDepth()),
      serverDepth_(site.ServerDepth()),
      otherDepth_(site.OtherDepth()),
      schWhen_(site.SchWhen()),
      schDay_(site.SchDay()),
      schTime_(site.SchTime()),
      scheduleRefNo_(site.ScheduleRefNo()),
      updWhen_(site.UpdWhen()),
      updDays_(site.UpdDays()),
      updDate_(site.UpdDate()),
      updTime_(site.UpdTime()),
      updEveryTime_(site.UpdEveryTime()),
      updEveryStart_(site.UpdEveryStart()),
      updEveryFinish_(site.UpdEveryFinish()),
      quickUpdate_(site.QuickUpdate()),
      changeExtensions_(site.ChangeExtensions()),
      deleteOnUpdate_(site.DeleteOnUpdate()),
      noReParse_(site.NoReParse()),
      ignoreQuery_(site.IgnoreQuery()),
      storeCookies_(site.StoreCookies()),
      rewriteHttps_(site.RewriteHttps()),
      actions_(site.Actions()),
      detectTraps_(site.DetectTraps()),
      sharedFolder_(site.SharedFolder()),
      obeyRobots_(site.ObeyRobots()),
      insecure_(site.Insecure()),
      userAgent_(site.UserAgent()),
      caCertificate_(site.CACertificate()),
      nextDownloadTime_(site.NextDownloadTime) {}

// Restore puts the snapshot back over the site's current values, whatever the wizard has done to
// them since.
void TSiteWizardSnapshot::Restore(TSite& site) const {
    // The rules and expression first: rebuilding the lists compiles them.
    site.Filters().Items() = rules_;
    site.SetAdvancedFiltering(advancedFiltering_);
    site.SetAdvancedExpression(advancedExpression_);
    // Both lists are emptied first, so that rebuilding them from listsText_ does not add to
    // entries the wizard left behind.
    site.StartURLs().Clear();
    site.WebActions().Clear();
    site.ApplyAttributesFromText(listsText_);

    // The plain fields follow the rebuilt lists, so nothing that rebuilding sets can overwrite
    // them.
    site.SetName(name_);
    site.SetFolder(folder_);
    site.SetMultiPagesFile(multiPagesFile_);
    site.SetSiteType(siteType_);
    site.SetLogin(login_);
    site.SetAuthPrompt(authPrompt_);
    site.SetUseLoginUrl(useLoginUrl_);
    site.SetLoginUrl(loginUrl_);
    site.SetUserName(userName_);
    site.SetPassword(password_);
    site.SetHttpLogin(httpLogin_);
    site.SetFileTypes(fileTypes_);
    site.SetMaxFileSize(maxFileSize_);
    site.SetMinFileSize(minFileSize_);
    site.SetPrimaryOnlySubs(primaryOnlySubs_);
    site.SetGraphicServers(graphicServers_);
    site.SetPrimaryDepth(primaryDepth_);
    site.SetServerDepth(serverDepth_);
    site.SetOtherDepth(otherDepth_);
    site.SetSchWhen(schWhen_);
    site.SetSchDay(schDay_);
    site.SetSchTime(schTime_);
    site.SetScheduleRefNo(scheduleRefNo_);
    site.SetUpdWhen(updWhen_);
    site.SetUpdDays(updDays_);
    site.SetUpdDate(updDate_);
    site.SetUpdTime(updTime_);
    site.SetUpdEveryTime(updEveryTime_);
    site.SetUpdEveryStart(updEveryStart_);
    site.SetUpdEveryFinish(updEveryFinish_);
    site.SetQuickUpdate(quickUpdate_);
    site.SetChangeExtensions(changeExtensions_);
    site.SetDeleteOnUpdate(deleteOnUpdate_);
    site.SetNoReParse(noReParse_);
    site.SetIgnoreQuery(ignoreQuery_);
    site.SetStoreCookies(storeCookies_);
    site.SetRewriteHttps(rewriteHttps_);
    // This comes after ApplyAttributesFromText, because rebuilding the lists sets the actions
    // again; the saved actions therefore win.
    site.SetActions(actions_);
    site.SetDetectTraps(detectTraps_);
    site.SetSharedFolder(sharedFolder_);
    site.SetObeyRobots(obeyRobots_);
    site.SetInsecure(insecure_);
    site.SetUserAgent(userAgent_);
    site.SetCACertificate(caCertificate_);
    // NextDownloadTime is a public field, so it is assigned directly instead of through a setter.
    site.NextDownloadTime = nextDownloadTime_;
}

}  // namespace quillon
